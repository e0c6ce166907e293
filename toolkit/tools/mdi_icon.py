#!/usr/bin/env python3
"""Writes one icon of a TrueType icon font (Debian's Material Design Icons
webfont) as SVG: the glyph's outline, looked up by its glyph name, as a path
in a 24 x 24 view box. Usage: mdi_icon.py FONT GLYPH-NAME OUT.svg [#rrggbb]"""
import struct
import sys


def tables(data):
    count = struct.unpack('>H', data[4:6])[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        out[tag.decode('latin-1')] = (offset, length)
    return out


def glyph_names(data, post):
    offset, _ = post
    if struct.unpack('>I', data[offset:offset + 4])[0] != 0x20000:
        sys.exit('the font has no glyph names')
    n = struct.unpack('>H', data[offset + 32:offset + 34])[0]
    indices = struct.unpack('>%dH' % n, data[offset + 34:offset + 34 + 2 * n])
    p = offset + 34 + 2 * n
    extra = []
    while len(extra) < max([i - 257 for i in indices if i >= 258] + [-1]) + 1:
        length = data[p]
        extra.append(data[p + 1:p + 1 + length].decode('latin-1'))
        p += 1 + length
    names = {}
    for glyph, index in enumerate(indices):
        if index >= 258:
            names[extra[index - 258]] = glyph
    return names


def contours(data, t, glyph):
    head = t['head'][0]
    units = struct.unpack('>H', data[head + 18:head + 20])[0]
    long_loca = struct.unpack('>h', data[head + 50:head + 52])[0] == 1
    loca = t['loca'][0]
    if long_loca:
        start, end = struct.unpack('>II', data[loca + 4 * glyph:loca + 4 * glyph + 8])
    else:
        start, end = [2 * v for v in struct.unpack('>HH', data[loca + 2 * glyph:loca + 2 * glyph + 4])]
    if start == end:
        return units, []
    g = t['glyf'][0] + start
    n = struct.unpack('>h', data[g:g + 2])[0]
    if n < 0:
        sys.exit('composite glyphs are not read')
    ends = struct.unpack('>%dH' % n, data[g + 10:g + 10 + 2 * n])
    p = g + 10 + 2 * n
    p += 2 + struct.unpack('>H', data[p:p + 2])[0]
    total = ends[-1] + 1
    flags = []
    while len(flags) < total:
        f = data[p]
        p += 1
        flags.append(f)
        if f & 8:
            flags.extend([f] * data[p])
            p += 1

    def coords(short, same):
        nonlocal p
        values, v = [], 0
        for f in flags[:total]:
            if f & short:
                d = data[p]
                p += 1
                v += d if f & same else -d
            elif not f & same:
                v += struct.unpack('>h', data[p:p + 2])[0]
                p += 2
            values.append(v)
        return values

    xs = coords(2, 16)
    ys = coords(4, 32)
    out, first = [], 0
    for last in ends:
        out.append([(xs[i], ys[i], bool(flags[i] & 1)) for i in range(first, last + 1)])
        first = last + 1
    return units, out


def path_data(units, ascent, outline):
    # Font units, y up from the baseline, the em box's top at the ascent;
    # the view box is 24 x 24, y down.
    s = 24.0 / units

    def pt(x, y):
        return '%g %g' % (round(x * s, 3), round((ascent - y) * s, 3))

    parts = []
    for c in outline:
        if not c:
            continue
        # Start on an on-curve point (or the midpoint of two off-curve ones).
        k = next((i for i, q in enumerate(c) if q[2]), None)
        if k is None:
            a, b = c[0], c[1]
            c = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, True)] + c[1:] + [c[0]]
            k = 0
        pts = c[k:] + c[:k]
        parts.append('M' + pt(pts[0][0], pts[0][1]))
        i, n = 1, len(pts)
        control = None
        for j in range(1, n + 1):
            q = pts[j % n]
            if q[2]:
                parts.append(('Q%s %s' % (pt(*control), pt(q[0], q[1]))) if control else 'L' + pt(q[0], q[1]))
                control = None
            else:
                if control:
                    mid = ((control[0] + q[0]) / 2, (control[1] + q[1]) / 2)
                    parts.append('Q%s %s' % (pt(*control), pt(*mid)))
                control = (q[0], q[1])
        if control:
            parts.append('Q%s %s' % (pt(*control), pt(pts[0][0], pts[0][1])))
        parts.append('Z')
    return ''.join(parts)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    font, name, out = sys.argv[1:4]
    colour = sys.argv[4] if len(sys.argv) > 4 else '#000000'
    data = open(font, 'rb').read()
    t = tables(data)
    names = glyph_names(data, t['post'])
    if name not in names:
        sys.exit('no glyph named %s in %s' % (name, font))
    units, outline = contours(data, t, names[name])
    hhea = t['hhea'][0]
    ascent = struct.unpack('>h', data[hhea + 4:hhea + 6])[0]
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">'
           '<path fill="%s" d="%s"/></svg>\n' % (colour, path_data(units, ascent, outline)))
    open(out, 'w').write(svg)


main()
