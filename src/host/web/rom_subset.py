#!/usr/bin/env python3
"""The page's character ROM: the lines of a Unifont hex file that the game can show.

    rom_subset.py UNIFONT_HEX OUT_HEX OUT_TABLE SOURCE...

The text screen shows what the program writes: printable ASCII and the half-width katakana
(the single-width codes), the double-width characters of the program's own messages (the
Shift-JIS bytes of the string literals in SOURCE..., adjacent literals joined as the compiler
joins them), and course titles and names, which are ASCII. Only the lines of those
characters are kept, so the page carries a few kilobytes of shapes instead of megabytes; the
host's reader of the file is the same, and every code it is not given shows its empty box.

OUT_TABLE is JIS X 0208 as the lines of a C++ initializer: the Unicode character of each of
its 94 x 94 codes (0 where it has none), for the page's converter (jis_iconv.cpp), in place
of the C library's tables of every East Asian character set.
"""
import os
import re
import sys

LITERAL = re.compile(r'"((?:\\.|[^"\\\n])*)"')
BETWEEN = re.compile(r'\s*')


def literal_bytes(body):
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != '\\':
            out += c.encode('utf-8')
            i += 1
            continue
        n = body[i + 1]
        if n == 'x':
            j = i + 2
            while j < len(body) and body[j] in '0123456789abcdefABCDEF':
                j += 1
            out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif n in '01234567':
            j = i + 1
            while j < len(body) and j < i + 4 and body[j] in '01234567':
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        else:
            out += {'n': b'\n', 't': b'\t', 'r': b'\r', '0': b'\0'}.get(n, n.encode())
            i += 2
    return bytes(out)


def strings_of(text):
    """Each string as the compiler sees it: adjacent literals joined."""
    strings = []
    current = None
    end = -1
    for match in LITERAL.finditer(text):
        joined = current is not None and BETWEEN.fullmatch(text, end, match.start())
        # A literal spelt in the source's own UTF-8 is not text for the DOS console, which
        # the program writes in Shift-JIS bytes.
        body = match.group(1)
        piece = literal_bytes(body) if body.isascii() else b''

        if joined:
            current += piece
        else:
            if current is not None:
                strings.append(current)
            current = piece
        end = match.end()
    if current is not None:
        strings.append(current)
    return strings


def wanted_characters(sources):
    wanted = {chr(c) for c in range(0x20, 0x7F)}
    wanted |= {chr(0xFF61 + i) for i in range(0xDF - 0xA1 + 1)}  # half-width katakana
    wanted.add('\u3000')
    for path in sources:
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        for string in strings_of(text):
            if not any(b >= 0x80 for b in string):
                continue
            wanted |= set(string.decode('cp932', errors='ignore'))
            wanted |= set(string.decode('shift_jis', errors='ignore'))
    return wanted


def jis_unicode(first, second):
    """The Unicode character of the JIS X 0208 code first, second (21h..7Eh each), or 0."""
    try:
        text = bytes([first | 0x80, second | 0x80]).decode('euc_jp')
    except UnicodeDecodeError:
        return 0
    return ord(text) if len(text) == 1 and ord(text) < 0x10000 else 0


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    wanted = {ord(c) for c in wanted_characters(sys.argv[4:])}
    kept = []
    with open(sys.argv[1], encoding='ascii', errors='replace') as f:
        for line in f:
            code, _, shape = line.partition(':')
            try:
                if int(code, 16) in wanted and shape.strip():
                    kept.append(line.rstrip('\r\n') + '\n')
            except ValueError:
                continue
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[2])), exist_ok=True)
    with open(sys.argv[2], 'w', encoding='ascii') as out:
        out.writelines(kept)
    with open(sys.argv[3], 'w', encoding='ascii') as out:
        out.write('// Made by rom_subset.py: JIS X 0208, row by row, the Unicode character of each code.\n')
        for first in range(0x21, 0x7F):
            row = [jis_unicode(first, second) for second in range(0x21, 0x7F)]
            out.write('{' + ', '.join(f'0x{c:04X}' for c in row) + '},\n')


if __name__ == '__main__':
    main()
