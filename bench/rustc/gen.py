#!/usr/bin/env python3
"""Writes a crate of generated functions for the compile-cost comparison (see measure.py).

Every function is preceded by its attribute line, `#[instrument]` or `#[instrument(ARGS)]`, so
that one text serves every variant: the baselines import another attribute under the name
`instrument`, and the plain variant drops those lines. The shapes cover what the attribute
meets in real code: free functions with 0 to 4 parameters (patterns among them), generics with
where clauses, methods, `async fn`s, and `Result`s with `err` and `ret`. The same seed gives
the same crate.

    gen.py FUNCTIONS PRELUDE OUT.rs [--plain] [--seed N]

PRELUDE is the line that brings `instrument` into scope (or names the crate it comes from).
"""

import argparse
import random

HEADER = """#![allow(unused, clippy::all)]
{prelude}
use std::fmt::Debug;

#[derive(Debug, Clone, Copy, PartialEq)]
pub struct Point {{ pub x: i64, pub y: i64 }}

#[derive(Debug, Clone, Default)]
pub struct Store {{ pub items: Vec<u64>, pub name: String }}

fn mix(a: u64, b: u64) -> u64 {{ a.wrapping_mul(31).wrapping_add(b) ^ (a >> 3) }}
"""

# A parameter: (declaration, expression turning it into a u64).
PARAMS = [
    ("{n}: u32", "{n} as u64"),
    ("{n}: &str", "{n}.len() as u64"),
    ("{n}: String", "{n}.len() as u64"),
    ("{n}: &[u64]", "{n}.iter().sum::<u64>()"),
    ("{n}: Option<u64>", "{n}.unwrap_or(7)"),
    ("{n}: Point", "({n}.x + {n}.y) as u64"),
    ("({n}a, {n}b): (u8, u16)", "{n}a as u64 + {n}b as u64"),
    ("Point {{ x: {n}x, y: {n}y }}: Point", "({n}x - {n}y) as u64"),
    ("mut {n}: Vec<u64>", "{{ {n}.push(1); {n}.len() as u64 }}"),
    ("{n}: &Store", "{n}.items.len() as u64"),
]


def statement(rng, locals_):
    """One statement over the u64 locals; may add a local."""
    a = rng.choice(locals_)
    b = rng.choice(locals_)
    k = rng.randint(1, 97)
    new = "v{}".format(len(locals_))
    choice = rng.randrange(8)
    if choice == 0:
        locals_.append(new)
        return "let {} = mix({}, {});".format(new, a, b)
    if choice == 1:
        locals_.append(new)
        return "let {} = {}.wrapping_add({}).rotate_left({});".format(new, a, k, k % 13)
    if choice == 2:
        return "if {} > {} {{ acc = acc.wrapping_add({}); }} else {{ acc ^= {}; }}".format(a, k, b, k)
    if choice == 3:
        return "for i in 0..({} % 5) {{ acc = mix(acc, i); }}".format(a)
    if choice == 4:
        return "acc = match {} % 3 {{ 0 => acc + {}, 1 => acc.wrapping_mul({} | 1), _ => acc ^ {} }};".format(
            a, k, b, b)
    if choice == 5:
        locals_.append(new)
        return "let {} = format!(\"{{}}-{{}}\", {}, {}).len() as u64;".format(new, a, k)
    if choice == 6:
        return "let mut items = vec![{}, {}]; items.sort(); acc = acc.wrapping_add(items[0]);".format(a, b)
    locals_.append(new)
    return "let {} = [{}, {}, {}].iter().copied().max().unwrap_or(0);".format(new, a, b, k)


def body(rng, inputs):
    locals_ = ["acc"]
    lines = ["let mut acc: u64 = {};".format(" + ".join(inputs) if inputs else "1")]
    for _ in range(rng.randint(5, 40)):
        lines.append(statement(rng, locals_))
    return lines


def params(rng, count):
    decls, values = [], []
    for i in range(count):
        decl, value = rng.choice(PARAMS)
        name = "p{}".format(i)
        decls.append(decl.format(n=name))
        values.append("({})".format(value.format(n=name)))
    return decls, values


def function(rng, index):
    """(attribute arguments or None, item text, whether it goes into `impl Store`)."""
    kind = rng.choices(["sync", "generic", "method", "async", "result"], [40, 12, 16, 14, 18])[0]
    decls, values = params(rng, rng.randint(0, 4))
    name = "f{}".format(index)
    args = None
    lines = body(rng, values)
    if kind == "generic":
        decls.append("t: T")
        lines.insert(1, "let _same = t == t.clone();")
        head = "pub fn {}<T: Debug + Clone>({}) -> u64 where T: PartialEq".format(name, ", ".join(decls))
        tail = "acc"
    elif kind == "method":
        receiver = rng.choice(["&self", "&mut self"])
        lines.insert(1, "acc = acc.wrapping_add(self.items.len() as u64);")
        head = "pub fn {}({}) -> u64".format(name, ", ".join([receiver] + decls))
        tail = "acc"
        args = rng.choice([None, "skip(self)", 'level = "debug"'])
    elif kind == "async":
        head = "pub async fn {}({}) -> u64".format(name, ", ".join(decls))
        tail = "acc"
    elif kind == "result":
        head = "pub fn {}({}) -> Result<u64, String>".format(name, ", ".join(decls))
        tail = 'if acc % 7 == 0 { Err(format!("bad {}", acc)) } else { Ok(acc) }'
        args = rng.choice(["err", "ret", "err, ret", 'err(Debug), ret(level = "debug")'])
    else:
        head = "pub fn {}({}) -> u64".format(name, ", ".join(decls))
        tail = "acc"
        args = rng.choice([None, None, 'level = "trace"', "skip_all", 'name = "custom", target = "bench"'])
    text = head + " {\n" + "".join("    {}\n".format(l) for l in lines) + "    " + tail + "\n}\n"
    return args, text, kind == "method"


def generate(count, prelude, plain, seed):
    rng = random.Random(seed)
    free, methods = [], []
    for index in range(count):
        args, text, is_method = function(rng, index)
        attribute = "" if plain else ("#[instrument]\n" if args is None else "#[instrument({})]\n".format(args))
        (methods if is_method else free).append(attribute + text)
    out = HEADER.format(prelude="" if plain else prelude)
    out += "\n".join(free)
    out += "\nimpl Store {\n" + "\n".join(methods) + "}\n"
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("functions", type=int)
    parser.add_argument("prelude")
    parser.add_argument("out")
    parser.add_argument("--plain", action="store_true", help="no attribute lines")
    parser.add_argument("--seed", type=int, default=13)
    a = parser.parse_args()
    with open(a.out, "w") as f:
        f.write(generate(a.functions, a.prelude, a.plain, a.seed))


if __name__ == "__main__":
    main()
