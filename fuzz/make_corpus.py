#!/usr/bin/env python3
"""Fills fuzz/corpus/<target>/ with starting inputs: the hand-made seeds of fuzz/seeds/<target>/,
the Rust test inputs of tests/ (whole files for the lexer and the parser, one input per
instrumented function for the expansion), and a few flat buffers for the bridge decoder.
Existing corpus files are kept, so that a corpus grows from run to run."""

import hashlib
import pathlib
import re
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
RUST_INPUTS = sorted(
    [p for p in (ROOT / "tests/expand").glob("*.rs") if not p.name.endswith(".expanded.rs")]
    + list((ROOT / "tests/e2e/src").glob("*.rs"))
    + list((ROOT / "tests/parse").glob("*/*.rs")))


def write(target, data):
    folder = ROOT / "fuzz/corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


def skip_literal(text, i):
    """The index after a string or character literal, or after a comment, starting at i; i itself
    when nothing of the kind starts there. Rough, but the inputs are our own tests."""
    if text.startswith("//", i):
        end = text.find("\n", i)
        return len(text) if end < 0 else end
    if text.startswith("/*", i):
        end = text.find("*/", i + 2)
        return len(text) if end < 0 else end + 2
    if text[i] == '"':
        j = i + 1
        while j < len(text) and text[j] != '"':
            j += 2 if text[j] == "\\" else 1
        return j + 1
    return i


def matching(text, i):
    """The index after the group that opens at text[i]."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = []
    while i < len(text):
        j = skip_literal(text, i)
        if j != i:
            i = j
            continue
        c = text[i]
        if c in pairs:
            stack.append(pairs[c])
        elif stack and c == stack[-1]:
            stack.pop()
            if not stack:
                return i + 1
        i += 1
    return len(text)


ATTR = re.compile(r"#\[(?:quillow::)?instrument(\(|\])")


def expand_inputs(text):
    """(args, item) for every instrumented function of `text`: the item runs from the end of the
    attribute to the end of the first brace group after it."""
    for m in ATTR.finditer(text):
        if m.group(1) == "(":
            close = matching(text, m.end() - 1)
            args = text[m.end():close - 1]
            after = text.find("]", close) + 1
        else:
            args, after = "", m.end()
        brace = text.find("{", after)
        if brace < 0:
            continue
        yield args, text[after:matching(text, brace)]


def record(kind, flags=0, sub=0, value=0, text_offset=0, text_len=0, span=0, open_=None,
           close=None):
    return struct.pack("<BBBBIIIIII", kind, flags, sub, 0, value, text_offset, text_len, span,
                       span if open_ is None else open_, span if close is None else close)


def flat(tokens):
    """Records and the text blob for a list of ('ident'|'punct'|'lit', text, joint) and
    ('group', delimiter, [tokens]) entries, spans numbered from 1."""
    records, blob, span = [], bytearray(), [0]

    def emit(items):
        count = 0
        for t in items:
            span[0] += 1
            if t[0] == "group":
                at, group_span = len(records), span[0]
                records.append(None)
                inner = emit(t[2])
                records[at] = record(3, sub=t[1], value=inner, span=group_span)
                count += 1 + inner
                continue
            kind = {"ident": 0, "punct": 1, "lit": 2}[t[0]]
            if kind == 1:
                records.append(record(1, flags=1 if t[2] else 0, value=ord(t[1]), span=span[0]))
            else:
                records.append(record(kind, sub=255 if kind == 2 else 0, text_offset=len(blob),
                                      text_len=len(t[1].encode()), span=span[0]))
                blob.extend(t[1].encode())
            count += 1
        return count

    emit(tokens)
    return records, bytes(blob)


def bridge_input(args, item, mode=1):
    records_a, blob_a = flat(args)
    records_i, blob_i = flat(item)
    # Both streams share one blob: shift the item's text offsets past the argument texts.
    shifted = []
    for r in records_i:
        fields = list(struct.unpack("<BBBBIIIIII", r))
        if fields[6]:
            fields[5] += len(blob_a)
        shifted.append(struct.pack("<BBBBIIIIII", *fields))
    records = records_a + shifted
    header = struct.pack("<HBBH", min(len(records) + 1, 0xffff), len(records_a), mode,
                         len(records))
    return header + b"".join(records) + blob_a + blob_i


def main():
    for path in RUST_INPUTS:
        text = path.read_text()
        write("lex", text.encode())
        write("parse", text.encode())
        for n, (args, item) in enumerate(expand_inputs(text)):
            write("expand", (args + "\n---\n" + item).encode())
            # The bridge's text mode: unchanged, and with one field of one record changed.
            change = struct.pack("<HBBH", 1 << (n % 16), n % 8, 2, n * 7) if n % 2 else \
                struct.pack("<HBBH", 0, 0, 2, 0)
            write("bridge", change + (args + "\n---\n" + item).encode())
    for target in ("lex", "parse", "expand"):
        for seed in sorted((ROOT / "fuzz/seeds" / target).glob("*")):
            write(target, seed.read_bytes())
    fn_item = [("ident", "fn", False), ("ident", "f", False), ("group", 0, []),
               ("group", 1, [("ident", "x", False)])]
    typed = [("ident", "fn", False), ("ident", "g", False),
             ("group", 0, [("ident", "a", False), ("punct", ":", False), ("ident", "u8", False)]),
             ("punct", "-", True), ("punct", ">", False), ("ident", "u8", False),
             ("group", 1, [("ident", "a", False)])]
    write("bridge", bridge_input([], fn_item))
    write("bridge", bridge_input([("ident", "skip_all", False)], typed))
    write("bridge", bridge_input([("ident", "level", False), ("punct", "=", False),
                                  ("lit", '"debug"', False)], typed, mode=0))
    write("bridge", bridge_input([("ident", "ret", False)],
                                 [("punct", "#", False), ("group", 2, [("ident", "doc", False)])]
                                 + typed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
