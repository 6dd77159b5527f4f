//! A strict JSON parser, for reading back what the JSON output writes.

use std::collections::BTreeMap;

/// A parsed JSON value; objects keep their keys sorted, numbers keep their text.
#[derive(Debug, PartialEq)]
pub enum Value {
    Null,
    Bool(bool),
    Number(String),
    Str(String),
    Array(Vec<Value>),
    Object(BTreeMap<String, Value>),
}

impl Value {
    pub fn get(&self, key: &str) -> &Value {
        match self {
            Value::Object(members) => members
                .get(key)
                .unwrap_or_else(|| panic!("no key {:?} in {:?}", key, self)),
            _ => panic!("not an object: {:?}", self),
        }
    }

    pub fn str(&self) -> &str {
        match self {
            Value::Str(text) => text,
            _ => panic!("not a string: {:?}", self),
        }
    }

    pub fn number(&self) -> f64 {
        match self {
            Value::Number(text) => text.parse().unwrap(),
            _ => panic!("not a number: {:?}", self),
        }
    }

    pub fn array(&self) -> &[Value] {
        match self {
            Value::Array(items) => items,
            _ => panic!("not an array: {:?}", self),
        }
    }
}

/// A strict parser of one JSON text: whatever it accepts is valid JSON.
pub struct Parser<'a> {
    rest: &'a str,
}

impl<'a> Parser<'a> {
    pub fn parse(text: &'a str) -> Value {
        let mut parser = Parser { rest: text };
        let value = parser.value();
        assert!(
            parser.rest.is_empty(),
            "text after the value: {:?}",
            parser.rest
        );
        value
    }

    fn eat(&mut self, prefix: &str) -> bool {
        match self.rest.strip_prefix(prefix) {
            Some(rest) => {
                self.rest = rest;
                true
            }
            None => false,
        }
    }

    fn expect(&mut self, prefix: &str) {
        assert!(self.eat(prefix), "expected {:?} at {:?}", prefix, self.rest);
    }

    fn value(&mut self) -> Value {
        if self.eat("null") {
            Value::Null
        } else if self.eat("true") {
            Value::Bool(true)
        } else if self.eat("false") {
            Value::Bool(false)
        } else if self.rest.starts_with('"') {
            Value::Str(self.string())
        } else if self.eat("[") {
            let mut items = Vec::new();
            if !self.eat("]") {
                loop {
                    items.push(self.value());
                    if self.eat("]") {
                        break;
                    }
                    self.expect(",");
                }
            }
            Value::Array(items)
        } else if self.eat("{") {
            let mut members = BTreeMap::new();
            if !self.eat("}") {
                loop {
                    let key = self.string();
                    self.expect(":");
                    let value = self.value();
                    assert!(
                        members.insert(key.clone(), value).is_none(),
                        "key {:?} twice",
                        key
                    );
                    if self.eat("}") {
                        break;
                    }
                    self.expect(",");
                }
            }
            Value::Object(members)
        } else {
            self.number()
        }
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    fn number(&mut self) -> Value {
        let bytes = self.rest.as_bytes();
        let mut i = 0;
        let digits = |i: &mut usize| {
            let start = *i;
            while *i < bytes.len() && bytes[*i].is_ascii_digit() {
                *i += 1;
            }
            *i - start
        };
        if bytes.first() == Some(&b'-') {
            i += 1;
        }
        let whole = digits(&mut i);
        assert!(whole > 0, "not a value at {:?}", self.rest);
        assert!(
            whole == 1 || bytes[i - whole] != b'0',
            "leading zero: {:?}",
            self.rest
        );
        if bytes.get(i) == Some(&b'.') {
            i += 1;
            assert!(digits(&mut i) > 0, "bad fraction: {:?}", self.rest);
        }
        if matches!(bytes.get(i), Some(b'e') | Some(b'E')) {
            i += 1;
            if matches!(bytes.get(i), Some(b'+') | Some(b'-')) {
                i += 1;
            }
            assert!(digits(&mut i) > 0, "bad exponent: {:?}", self.rest);
        }
        let (number, rest) = self.rest.split_at(i);
        self.rest = rest;
        Value::Number(number.to_owned())
    }

    fn string(&mut self) -> String {
        self.expect("\"");
        let mut out = String::new();
        let mut chars = self.rest.char_indices();
        while let Some((i, c)) = chars.next() {
            match c {
                '"' => {
                    self.rest = &self.rest[i + 1..];
                    return out;
                }
                '\\' => match chars.next().map(|(_, c)| c) {
                    Some('"') => out.push('"'),
                    Some('\\') => out.push('\\'),
                    Some('/') => out.push('/'),
                    Some('n') => out.push('\n'),
                    Some('r') => out.push('\r'),
                    Some('t') => out.push('\t'),
                    Some('b') => out.push('\u{8}'),
                    Some('f') => out.push('\u{c}'),
                    Some('u') => {
                        let hex: String = (0..4)
                            .filter_map(|_| chars.next().map(|(_, c)| c))
                            .collect();
                        let code = u32::from_str_radix(&hex, 16).expect("bad \\u escape");
                        out.push(char::from_u32(code).expect("a surrogate"));
                    }
                    other => panic!("bad escape {:?}", other),
                },
                c if (c as u32) < 0x20 => panic!("raw control character {:?} in a string", c),
                c => out.push(c),
            }
        }
        panic!("unterminated string")
    }
}
