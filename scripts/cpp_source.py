"""What the scripts that write C++ sources for the build share: exact string
literals and writing a file only when its text changes."""
import os


def literal(text):
    """A C++ string literal of exactly the UTF-8 bytes of `text`, whatever the
    compiler's source and execution character sets."""
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c in '"\\?' or b < 0x20 or b >= 0x7f:
            out.append(f"\\{b:03o}")
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def write_if_changed(path, text):
    """Rewrites `path` only when its text differs, so that what includes it
    is not rebuilt for nothing."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(path + ".tmp", path)
