# The component card's pictures: glyphs of the Material Design Icons font,
# and our own drawing where Debian's release of the set lacks the glyph.
tk_mdi_icon(norvane_ui ui_picture_account account)
tk_mdi_icon(norvane_ui ui_picture_key key)
tk_mdi_icon(norvane_ui ui_picture_ok check COLOR "#008000")
tk_mdi_icon(norvane_ui ui_picture_ko close COLOR "#800000")
tk_mdi_icon(norvane_ui ui_picture_alert alert COLOR "#e80080")
tk_mdi_icon(norvane_ui ui_picture_lan_disconnect lan-disconnect COLOR "#e80080")
norvane_embed(norvane_ui ui_picture_lock_off ${CMAKE_SOURCE_DIR}/ui/images/lock-off.svg)
