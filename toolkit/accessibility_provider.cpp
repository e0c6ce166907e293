/*
 * Exposes a window's element tree to UI Automation. A Provider COM object stands for the window
 * top, one element, or one row of a combo box's choice list (element plus item index). Each holds
 * a shared Host and a weak element reference. Every call that touches the tree goes through
 * Host::run, which executes it on the window's thread and returns UIA_E_ELEMENTNOTAVAILABLE once
 * the element is gone or the window is detached. After each frame, Host feeds the ChangeWatcher's
 * differences into focus, property and structure events. detach() ends all of this.
 */
#include "toolkit/accessibility_provider.hpp"

#include <atomic>
#include <cmath>

#include "toolkit/accessibility_tree.hpp"
#include "toolkit/utf.hpp"
#include "toolkit/window.hpp"

namespace tk::uia {

namespace a11y = tk::accessibility;

namespace {

// Roles without a case of their own, None included, are reported as a group.
long control_type(Role role) {
  switch (role) {
    case Role::Text: return text_control;
    case Role::Button: return button_control;
    case Role::Group: return group_control;
    case Role::ProgressIndicator: return progress_bar_control;
    case Role::Image: return image_control;
    // A switch is a button with a toggle state, as the system's own.
    case Role::Switch: return button_control;
    case Role::TextInput: return edit_control;
    case Role::ComboBox: return combo_box_control;
    case Role::Link: return hyperlink_control;
    case Role::ScrollArea: return pane_control;
    case Role::ScrollBar: return scroll_bar_control;
    case Role::None: break;
  }
  return group_control;
}

void set_bool(VARIANT* v, bool b) {
  v->vt = VT_BOOL;
  v->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}
void set_int(VARIANT* v, long i) {
  v->vt = VT_I4;
  v->lVal = i;
}
// The variant is typed BSTR even when allocation fails, leaving a null string that VariantClear
// accepts.
HRESULT set_string(VARIANT* v, const std::string& s) {
  v->vt = VT_BSTR;
  v->bstrVal = SysAllocString(utf8_to_wide(s).c_str());
  return v->bstrVal ? S_OK : E_OUTOFMEMORY;
}

// The providers of one element, of the window's top (no element) or of one
// row of a combo box's list (an element and an item index).
class Provider final : public IRawElementProviderSimple,
                       public IRawElementProviderFragment,
                       public IRawElementProviderFragmentRoot,
                       public IInvokeProvider,
                       public IToggleProvider,
                       public IValueProvider,
                       public IRangeValueProvider,
                       public IExpandCollapseProvider,
                       public ISelectionProvider,
                       public ISelectionItemProvider {
 public:
  // The count starts at 1, so whoever creates the provider owns one reference and must Release it.
  // A negative item means the element itself rather than a list row.
  Provider(std::shared_ptr<Host> host, ElementRef element, bool root, int item)
      : host_(std::move(host)), element_(std::move(element)), root_(root), item_(item) {}

  // IUnknown: thread-safe without the window's thread.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The base interfaces are answered on the calling thread. FragmentRoot is answered only for
    // the top. Pattern interfaces depend on the live element, so they are looked up inside
    // host_->run. If the window is gone, run fails and pattern stays null, giving E_NOINTERFACE.
    if (iid == IID_IUnknown || iid == IID_IRawElementProviderSimple)
      *out = static_cast<IRawElementProviderSimple*>(this);
    else if (iid == IID_IRawElementProviderFragment) *out = static_cast<IRawElementProviderFragment*>(this);
    else if (iid == IID_IRawElementProviderFragmentRoot && root_)
      *out = static_cast<IRawElementProviderFragmentRoot*>(this);
    else if (IUnknown* pattern = nullptr; host_->run([&] {
               pattern = pattern_interface(iid);
               return S_OK;
             }) == S_OK && pattern)
      *out = pattern;
    if (!*out) return E_NOINTERFACE;
    // Every base shares one count, so one AddRef covers whichever interface was handed out.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The atomic counter lets references be dropped from any thread; the object deletes itself when
  // the count reaches zero.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IRawElementProviderSimple
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
    if (!options) return E_POINTER;
    // Not UseComThreading: calls from any thread are carried to the window's
    // thread by the provider itself, whatever the caller's apartment.
    *options = ProviderOptions_ServerSideProvider;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID id, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An unknown pattern id, or one the element does not offer, succeeds with a null provider.
    return call([&]() -> HRESULT {
      const GUID* iid = pattern_iid(id);
      if (IUnknown* p = iid ? pattern_interface(*iid) : nullptr) {
        p->AddRef();
        *out = p;
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* out) override {
    if (!out) return E_POINTER;
    VariantInit(out);
    return call([&] { return property(id, out); });
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only the top has a host provider: the one the loaded core returns for the window handle.
    // Without a core it succeeds with null.
    if (!root_) return S_OK;
    return call([&]() -> HRESULT {
      const Core* core = loaded_core();
      return core && core->host_provider_from_hwnd ? core->host_provider_from_hwnd(host_->hwnd(), out) : S_OK;
    });
  }

  // IRawElementProviderFragment
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return call([&] { return navigate(direction, out); });
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The window's top takes its id from the window handle.
    if (root_) return S_OK;
    return call([&]() -> HRESULT {
      const std::vector<int> id = runtime_id();
      *out = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(id.size()));
      if (!*out) return E_OUTOFMEMORY;
      // SafeArrayPutElement copies each int; the const_cast only fits its signature.
      for (LONG i = 0; i < static_cast<LONG>(id.size()); ++i) SafeArrayPutElement(*out, &i, const_cast<int*>(&id[i]));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override {
    if (!out) return E_POINTER;
    *out = {};
    return call([&] {
      *out = bounds();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFocus() override {
    return call([&]() -> HRESULT {
      // For the top or a list row there is nothing to focus, and the call succeeds without doing
      // anything.
      if (Element* e = element(); e && item_ < 0) {
        if (!a11y::focusable(*e)) return UIA_E_INVALIDOPERATION;
        a11y::focus(*e);
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return call([&]() -> HRESULT {
      IRawElementProviderSimple* root = host_->root_provider();
      // root_provider hands over a fresh reference. It is released after the query, which adds its
      // own.
      HRESULT hr = root->QueryInterface(IID_IRawElementProviderFragmentRoot, reinterpret_cast<void**>(out));
      root->Release();
      return hr;
    });
  }

  // IRawElementProviderFragmentRoot
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Hit test: at each level the children are scanned from last to first, and the first whose
    // screen box holds the point is taken, after which the test descends into its children. The
    // box is half-open: with left 100 and width 50, x = 149.9 hits and x = 150 does not. If
    // nothing is hit, the result is null.
    return call([&]() -> HRESULT {
      Element* hit = nullptr;
      std::vector<Element*> level = a11y::children_of(*host_->window(), nullptr);
      for (bool deeper = true; deeper;) {
        deeper = false;
        for (auto it = level.rbegin(); it != level.rend(); ++it) {
          const UiaRect r = screen_rect(**it);
          if (x >= r.left && y >= r.top && x < r.left + r.width && y < r.top + r.height) {
            hit = *it;
            level = a11y::children_of(*host_->window(), hit);
            deeper = true;
            break;
          }
        }
      }
      // provider_for returns an owned reference; fragment() consumes it.
      return hit ? fragment(host_->provider_for(hit), out) : S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return call([&]() -> HRESULT {
      Element* f = a11y::focused(*host_->window());
      return f ? fragment(host_->provider_for(f), out) : S_OK;
    });
  }

  // IInvokeProvider
  HRESULT STDMETHODCALLTYPE Invoke() override {
    return act(iid_invoke, [](Element& e) { return a11y::invoke(e); });
  }
  // IToggleProvider
  HRESULT STDMETHODCALLTYPE Toggle() override {
    return act(iid_toggle, [](Element& e) { return a11y::toggle(e); });
  }
  HRESULT STDMETHODCALLTYPE get_ToggleState(ToggleState* out) override {
    if (!out) return E_POINTER;
    // An element without a toggle state reads as off.
    return pattern_call(iid_toggle, [&] {
      *out = a11y::toggle_state(*element()).value_or(false) ? ToggleState_On : ToggleState_Off;
      return S_OK;
    });
  }
  // IValueProvider
  HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override {
    if (!value) return E_INVALIDARG;
    // The text is converted before the thread hop, so only the UTF-8 copy crosses threads.
    const std::string text = wide_to_utf8(value);
    return act(iid_value, [&](Element& e) { return a11y::set_text_value(e, text); });
  }
  HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return pattern_call(iid_value, [&]() -> HRESULT {
      Element& e = *element();
      // A password field answers as the system's own do: with nothing.
      if (a11y::is_password(e)) return UIA_E_NOTSUPPORTED;
      *out = SysAllocString(utf8_to_wide(a11y::text_value(e).value_or("")).c_str());
      return *out ? S_OK : E_OUTOFMEMORY;
    });
  }
  HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override {
    if (!out) return E_POINTER;
    return call([&]() -> HRESULT {
      // Answers for a value or a range value pattern. Only an enabled text input is writable, so a
      // range value always reads as read-only.
      if (!pattern_interface(iid_value) && !pattern_interface(iid_range_value)) return UIA_E_INVALIDOPERATION;
      Element& e = *element();
      *out = e.role() != Role::TextInput || !a11y::enabled(e);
      return S_OK;
    });
  }
  // IRangeValueProvider: read-only.
  HRESULT STDMETHODCALLTYPE SetValue(double) override { return UIA_E_INVALIDOPERATION; }
  HRESULT STDMETHODCALLTYPE get_Value(double* out) override {
    if (!out) return E_POINTER;
    return pattern_call(iid_range_value, [&] {
      *out = a11y::range_value(*element()).value_or(0.0);
      return S_OK;
    });
  }
  // The range is always 0 to 100, with steps of 10 and 1, whatever the element.
  HRESULT STDMETHODCALLTYPE get_Maximum(double* out) override { return constant(out, 100.0); }
  HRESULT STDMETHODCALLTYPE get_Minimum(double* out) override { return constant(out, 0.0); }
  HRESULT STDMETHODCALLTYPE get_LargeChange(double* out) override { return constant(out, 10.0); }
  HRESULT STDMETHODCALLTYPE get_SmallChange(double* out) override { return constant(out, 1.0); }
  // IExpandCollapseProvider
  HRESULT STDMETHODCALLTYPE Expand() override { return expand(true); }
  HRESULT STDMETHODCALLTYPE Collapse() override { return expand(false); }
  HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(ExpandCollapseState* out) override {
    if (!out) return E_POINTER;
    return pattern_call(iid_expand_collapse, [&] {
      *out = a11y::is_expanded(*element()) ? ExpandCollapseState_Expanded : ExpandCollapseState_Collapsed;
      return S_OK;
    });
  }
  // ISelectionProvider
  HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A current choice outside the list (for instance −1) gives an empty array, not an error.
    // Otherwise the array holds the provider of that one row.
    return pattern_call(iid_selection, [&]() -> HRESULT {
      Element* e = element();
      const int current = a11y::current_choice(*e);
      const bool any = current >= 0 && current < static_cast<int>(a11y::choices(*e).size());
      *out = SafeArrayCreateVector(VT_UNKNOWN, 0, any ? 1 : 0);
      if (!*out) return E_OUTOFMEMORY;
      if (any) {
        IRawElementProviderSimple* p = host_->provider_for(e, current);
        LONG at = 0;
        // Putting a VT_UNKNOWN element adds a reference of the array's own, so the one from
        // provider_for is released just after.
        SafeArrayPutElement(*out, &at, static_cast<IUnknown*>(p));
        p->Release();
      }
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* out) override { return constant(out, FALSE); }
  HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* out) override { return constant(out, TRUE); }
  // ISelectionItemProvider (a row of a combo box's list)
  HRESULT STDMETHODCALLTYPE Select() override {
    // Choosing the row whose index this provider carries. A refusal from choose() becomes
    // UIA_E_ELEMENTNOTENABLED through act().
    return act(iid_selection_item, [this](Element& e) { return a11y::choose(e, item_); });
  }
  // Only one choice can be selected, so adding to the selection is the same as selecting.
  HRESULT STDMETHODCALLTYPE AddToSelection() override { return Select(); }
  HRESULT STDMETHODCALLTYPE RemoveFromSelection() override { return UIA_E_INVALIDOPERATION; }
  HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* out) override {
    if (!out) return E_POINTER;
    return pattern_call(iid_selection_item, [&] {
      *out = a11y::current_choice(*element()) == item_;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return pattern_call(iid_selection_item, [&] {
      *out = host_->provider_for(element());
      return S_OK;
    });
  }

 private:
  // The element, or null for the top; only valid inside call().
  Element* element() const { return element_.get(); }

  // The top is available as long as the window is. An element must still exist, belong to this
  // window and be exposed. A row index must also fall inside the current choices: if they shrink
  // from 3 to 2, row 2 becomes unavailable.
  bool available() const {
    Window* w = host_->window();
    if (!w) return false;
    if (root_) return true;
    Element* e = element();
    if (!e || e->window() != w || !a11y::exposed(*e)) return false;
    return item_ < 0 || item_ < static_cast<int>(a11y::choices(*e).size());
  }

  template <class F>
  HRESULT call(F&& f) {
    // Every tree access goes through here, so inside f the element (if any) can be dereferenced
    // without further checks.
    return host_->run([&]() -> HRESULT { return available() ? f() : static_cast<HRESULT>(UIA_E_ELEMENTNOTAVAILABLE); });
  }
  // A pattern's call, refused when the element no longer offers it.
  template <class F>
  HRESULT pattern_call(const GUID& iid, F&& f) {
    return call([&]() -> HRESULT { return pattern_interface(iid) ? f() : static_cast<HRESULT>(UIA_E_INVALIDOPERATION); });
  }
  // An action of the user's: refused while the element takes no input.
  template <class F>
  HRESULT act(const GUID& iid, F&& f) {
    // f reports whether the element took the action; false is mapped to UIA_E_ELEMENTNOTENABLED.
    return pattern_call(iid, [&]() -> HRESULT {
      return f(*element()) ? S_OK : static_cast<HRESULT>(UIA_E_ELEMENTNOTENABLED);
    });
  }
  HRESULT expand(bool expanded) {
    return pattern_call(iid_expand_collapse, [&]() -> HRESULT {
      Element& e = *element();
      // Being disabled is checked first, so a disabled combo box reports not enabled instead of an
      // invalid operation.
      if (!a11y::enabled(e)) return UIA_E_ELEMENTNOTENABLED;
      return a11y::set_expanded(e, expanded) ? S_OK : static_cast<HRESULT>(UIA_E_INVALIDOPERATION);
    });
  }
  template <class T, class V>
  static HRESULT constant(T* out, V value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }

  static const GUID* pattern_iid(PATTERNID id) {
    switch (id) {
      case UIA_InvokePatternId: return &iid_invoke;
      case UIA_TogglePatternId: return &iid_toggle;
      case UIA_ValuePatternId: return &iid_value;
      case UIA_RangeValuePatternId: return &iid_range_value;
      case UIA_ExpandCollapsePatternId: return &iid_expand_collapse;
      case UIA_SelectionPatternId: return &iid_selection;
      case UIA_SelectionItemPatternId: return &iid_selection_item;
      default: return nullptr;
    }
  }

  // The pattern interface this element offers for `iid`, or null; on the
  // window's thread, for an available provider.
  IUnknown* pattern_interface(REFIID iid) {
    // The top offers no patterns; a list row offers only selection item. Every other pattern
    // follows the element's role or, for range value, whether it has a value at all.
    if (root_ || !available()) return nullptr;
    Element& e = *element();
    if (item_ >= 0) return iid == iid_selection_item ? static_cast<ISelectionItemProvider*>(this) : nullptr;
    const Role role = e.role();
    if (iid == iid_invoke && a11y::can_invoke(e)) return static_cast<IInvokeProvider*>(this);
    if (iid == iid_toggle && role == Role::Switch) return static_cast<IToggleProvider*>(this);
    if (iid == iid_value && role == Role::TextInput) return static_cast<IValueProvider*>(this);
    if (iid == iid_range_value && a11y::range_value(e)) return static_cast<IRangeValueProvider*>(this);
    if (iid == iid_expand_collapse && role == Role::ComboBox) return static_cast<IExpandCollapseProvider*>(this);
    if (iid == iid_selection && role == Role::ComboBox) return static_cast<ISelectionProvider*>(this);
    return nullptr;
  }

  // The top answers only its name, from the window title, and its control type. Any property not
  // handled leaves the variant empty, as VariantInit set it.
  HRESULT property(PROPERTYID id, VARIANT* out) {
    Window& w = *host_->window();
    if (root_) {
      if (id == UIA_NamePropertyId) return set_string(out, w.title.get());
      if (id == UIA_ControlTypePropertyId) set_int(out, window_control);
      return S_OK;
    }
    Element& e = *element();
    if (item_ >= 0) {
      switch (id) {
        // The index is in range here because available() checked it before this ran.
        case UIA_NamePropertyId: return set_string(out, a11y::choices(e)[static_cast<std::size_t>(item_)]);
        case UIA_ControlTypePropertyId: set_int(out, list_item_control); break;
        case UIA_IsEnabledPropertyId: set_bool(out, a11y::enabled(e)); break;
        case UIA_IsKeyboardFocusablePropertyId:
        case UIA_HasKeyboardFocusPropertyId: set_bool(out, false); break;
        default: break;
      }
      return S_OK;
    }
    switch (id) {
      case UIA_NamePropertyId: return set_string(out, e.label());
      case UIA_AutomationIdPropertyId:
        // An element without a name gives no automation id at all rather than an empty one.
        if (!e.name.empty()) return set_string(out, e.name);
        break;
      case UIA_ControlTypePropertyId: set_int(out, control_type(e.role())); break;
      case UIA_IsEnabledPropertyId: set_bool(out, a11y::enabled(e)); break;
      case UIA_IsKeyboardFocusablePropertyId: set_bool(out, a11y::focusable(e)); break;
      case UIA_HasKeyboardFocusPropertyId: set_bool(out, w.focus_element() == &e); break;
      case UIA_IsPasswordPropertyId: set_bool(out, a11y::is_password(e)); break;
      case UIA_IsControlElementPropertyId:
      case UIA_IsContentElementPropertyId: set_bool(out, true); break;
      case UIA_ValueValuePropertyId:
        // Never a password, not even through the property.
        if (auto v = a11y::text_value(e)) return set_string(out, *v);
        break;
      case UIA_ToggleToggleStatePropertyId:
        if (auto t = a11y::toggle_state(e)) set_int(out, *t ? ToggleState_On : ToggleState_Off);
        break;
      case UIA_RangeValueValuePropertyId:
        if (auto v = a11y::range_value(e)) {
          out->vt = VT_R8;
          out->dblVal = *v;
        }
        break;
      default: break;
    }
    return S_OK;
  }

  HRESULT fragment(IRawElementProviderSimple* p, IRawElementProviderFragment** out) {
    // A null provider succeeds with a null result. A non-null one is always released, so callers
    // hand over their reference.
    if (!p) return S_OK;
    HRESULT hr = p->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(out));
    p->Release();
    return hr;
  }

  HRESULT navigate(NavigateDirection direction, IRawElementProviderFragment** out) {
    Window& w = *host_->window();
    Element* e = element();
    // A list row's parent is its combo box, and its siblings are the neighbouring rows. With 3
    // choices, row 2 has no next sibling because 3 < 3 fails.
    if (item_ >= 0) {
      const int count = static_cast<int>(a11y::choices(*e).size());
      switch (direction) {
        case NavigateDirection_Parent: return fragment(host_->provider_for(e), out);
        case NavigateDirection_NextSibling:
          return item_ + 1 < count ? fragment(host_->provider_for(e, item_ + 1), out) : S_OK;
        case NavigateDirection_PreviousSibling:
          return item_ > 0 ? fragment(host_->provider_for(e, item_ - 1), out) : S_OK;
        default: return S_OK;
      }
    }
    const bool combo = e && e->role() == Role::ComboBox;
    if (direction == NavigateDirection_FirstChild || direction == NavigateDirection_LastChild) {
      const bool first = direction == NavigateDirection_FirstChild;
      // A combo box's children are its choice rows, not the elements children_of lists.
      if (combo) {
        const int count = static_cast<int>(a11y::choices(*e).size());
        return count ? fragment(host_->provider_for(e, first ? 0 : count - 1), out) : S_OK;
      }
      Element* child = a11y::edge_child(w, e, first);
      return child ? fragment(host_->provider_for(child), out) : S_OK;
    }
    if (root_) return S_OK;  // the window's own parent and siblings belong to the system
    if (direction == NavigateDirection_Parent) return fragment(host_->provider_for(a11y::parent_of(*e)), out);
    Element* sibling = a11y::sibling_of(*e, direction == NavigateDirection_NextSibling);
    return sibling ? fragment(host_->provider_for(sibling), out) : S_OK;
  }

  // The id is the append marker followed by the element's identity split into its high and low 32
  // bits. A row also appends its index, so the rows of one combo box differ from each other and
  // from the box itself.
  std::vector<int> runtime_id() const {
    const auto id = reinterpret_cast<std::uintptr_t>(element_.identity());
    std::vector<int> out{UiaAppendRuntimeId, static_cast<int>(static_cast<std::uint64_t>(id) >> 32),
                         static_cast<int>(id & 0xffffffffu)};
    if (item_ >= 0) out.push_back(item_);
    return out;
  }

  // Window geometry is scaled and rounded, then shifted by the client area's screen origin. x = 10
  // at scale 1.5 with the client area at screen x 200 gives 215.
  UiaRect screen_rect(const Element& e) const {
    Window& w = *host_->window();
    const Rect r = e.window_geometry();
    const double s = w.scale_factor();
    POINT origin{0, 0};
    ClientToScreen(host_->hwnd(), &origin);
    return {origin.x + std::round(r.x * s), origin.y + std::round(r.y * s), std::round(r.width * s),
            std::round(r.height * s)};
  }

  // The top covers the client area. Its client rectangle starts at 0,0, so right and bottom are
  // its width and height.
  UiaRect bounds() const {
    if (root_) {
      RECT client{};
      GetClientRect(host_->hwnd(), &client);
      POINT origin{0, 0};
      ClientToScreen(host_->hwnd(), &origin);
      return {static_cast<double>(origin.x), static_cast<double>(origin.y), static_cast<double>(client.right),
              static_cast<double>(client.bottom)};
    }
    // A list row has no box of its own while the list is closed.
    if (item_ >= 0) return {};
    return screen_rect(*element());
  }

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Host> host_;
  ElementRef element_;
  bool root_;
  int item_;
};

}  // namespace

// Calls made on the thread that builds the Host run directly; calls from any other thread are sent
// over to it.
Host::Host(Window& window, HWND hwnd) : window_(&window), hwnd_(hwnd), thread_(GetCurrentThreadId()) {}

UINT Host::call_message() {
  // Registered once and kept, so every call uses the same message number.
  static const UINT message = RegisterWindowMessageW(L"tk.accessibility.call");
  return message;
}

HRESULT Host::run(const std::function<HRESULT()>& f) {
  // If the window is detached before the job runs, hr keeps this value and f is never called.
  HRESULT hr = UIA_E_ELEMENTNOTAVAILABLE;
  const std::function<void()> job = [&] {
    if (window_) hr = f();
  };
  if (GetCurrentThreadId() == thread_) {
    job();
    return hr;
  }
  // The window's thread runs it while this one waits. Only a token travels
  // in the message: a message from elsewhere finds no call of ours.
  WPARAM token;
  {
    std::lock_guard lock(mutex_);
    token = ++next_token_;
    pending_[token] = &job;
  }
  // SendMessageW to another thread's window blocks until that message has been handled, so job,
  // which lives on this stack, stays valid while the window's thread can reach it.
  SendMessageW(hwnd_, call_message(), token, 0);
  std::lock_guard lock(mutex_);
  // The entry is removed again in case the message was never handled, so no stale pointer stays
  // behind.
  pending_.erase(token);
  return hr;
}

void Host::run_pending(WPARAM token) {
  const std::function<void()>* job = nullptr;
  {
    std::lock_guard lock(mutex_);
    // Removing the entry before running makes each token run at most once. A token that is unknown
    // or already done is ignored.
    if (auto it = pending_.find(token); it != pending_.end()) {
      job = it->second;
      pending_.erase(it);
    }
  }
  if (job) (*job)();
}

// Each call creates a new provider carrying one reference for the caller.
IRawElementProviderSimple* Host::root_provider() {
  return static_cast<IRawElementProviderSimple*>(new Provider(shared_from_this(), ElementRef(), true, -1));
}

IRawElementProviderSimple* Host::provider_for(Element* e, int item) {
  if (!e) return root_provider();
  return static_cast<IRawElementProviderSimple*>(new Provider(shared_from_this(), e->weak_ref(), false, item));
}

LRESULT Host::answer_get_object(WPARAM wp, LPARAM lp) {
  const Core* core = load_core();
  // Fails until the core loads and after detach; only then is a provider created.
  if (!core || !window_) return 0;
  IRawElementProviderSimple* root = root_provider();
  const LRESULT result = core->return_raw_element_provider(hwnd_, wp, lp, root);
  // The provider's own reference is dropped after handing it to the core.
  root->Release();
  return result;
}

void Host::detach() {
  // Repeated calls return here. Once window_ is null, queued jobs skip their function and every
  // provider reports not available.
  if (!window_) return;
  window_ = nullptr;
  watcher_.reset();
  // Tells the system to let go of what it holds of this window.
  if (const Core* core = loaded_core()) core->return_raw_element_provider(hwnd_, 0, 0, nullptr);
}

void Host::after_frame() {
  const Core* core = loaded_core();
  // With no client listening, the watcher starts over, so the first look after a client arrives
  // only takes note instead of reporting old differences.
  if (!window_ || !core || !core->clients_are_listening()) {
    watcher_.reset();
    return;
  }
  for (const accessibility::Change& change : watcher_.look(*window_)) raise(change, *core);
}

void Host::raise(const accessibility::Change& change, const Core& core) {
  using Kind = accessibility::Change::Kind;
  // A reference with an identity whose element is gone is dropped. An empty reference means the
  // window top, and provider_for(nullptr) returns the root provider.
  if (change.element.identity() && !change.element) return;
  IRawElementProviderSimple* p = provider_for(change.element.get());
  // Both variants are cleared after the event, which frees any strings set_string allocated.
  auto property_changed = [&](PROPERTYID id, VARIANT was, VARIANT now) {
    if (core.raise_property_changed_event) core.raise_property_changed_event(p, id, was, now);
    VariantClear(&was);
    VariantClear(&now);
  };
  VARIANT was, now;
  VariantInit(&was);
  VariantInit(&now);
  switch (change.kind) {
    case Kind::Focus:
      if (core.raise_automation_event) core.raise_automation_event(p, focus_changed_event);
      break;
    case Kind::Name:
      set_string(&was, change.old_name);
      set_string(&now, change.new_name);
      property_changed(UIA_NamePropertyId, was, now);
      break;
    case Kind::Toggle:
      set_int(&was, change.old_toggle ? ToggleState_On : ToggleState_Off);
      set_int(&now, change.new_toggle ? ToggleState_On : ToggleState_Off);
      property_changed(UIA_ToggleToggleStatePropertyId, was, now);
      break;
    case Kind::Value:
      was.vt = now.vt = VT_R8;
      was.dblVal = change.old_value;
      now.dblVal = change.new_value;
      property_changed(UIA_RangeValueValuePropertyId, was, now);
      break;
    case Kind::Structure:
      if (core.raise_structure_changed_event) {
        SAFEARRAY* id = nullptr;
        std::vector<int> ids;
        // The runtime id comes through GetRuntimeId. For the top it is null, so the id list stays
        // empty. The ints are copied out because the array is destroyed before the event is
        // raised.
        if (auto* fragment = static_cast<Provider*>(p); SUCCEEDED(fragment->GetRuntimeId(&id)) && id) {
          int* data = nullptr;
          if (SUCCEEDED(SafeArrayAccessData(id, reinterpret_cast<void**>(&data)))) {
            ids.assign(data, data + id->rgsabound[0].cElements);
            SafeArrayUnaccessData(id);
          }
          SafeArrayDestroy(id);
        }
        core.raise_structure_changed_event(p, StructureChangeType_ChildrenInvalidated, ids.data(),
                                           static_cast<int>(ids.size()));
      }
      break;
  }
  // Drops the reference provider_for gave this method.
  p->Release();
}

}  // namespace tk::uia
