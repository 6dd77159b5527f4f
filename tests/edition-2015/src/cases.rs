// Functions of the 2015 edition: `try!`, trait objects without `dyn`, and the words that later
// editions reserved (`async`, `await`, `dyn`, `try`) as names. Each is read strictly (see the
// parser's edition tests, which parse this file).

use quillow::instrument;
use quillow::Span;
use std::error::Error;
use std::fmt;

#[derive(Debug, PartialEq)]
pub struct NotADigit(pub char);

impl fmt::Display for NotADigit {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "{:?} is not a digit", self.0)
    }
}

impl Error for NotADigit {}

fn digit(c: char) -> Result<u8, NotADigit> {
    c.to_digit(10).map(|d| d as u8).ok_or(NotADigit(c))
}

#[instrument(err)]
pub fn sum_digits(text: &str) -> Result<u8, NotADigit> {
    let mut total = 0;
    for c in text.chars() {
        total += try!(digit(c));
    }
    Ok(total)
}

#[instrument]
pub fn describe(error: &(Error + 'static)) -> String {
    format!("{}", error)
}

#[instrument(skip(items))]
pub fn total(items: Box<Iterator<Item = u8> + 'static>) -> u32 {
    items.map(u32::from).sum()
}

pub struct Words {
    pub async: u8,
    pub await: u8,
    pub dyn: u8,
    pub try: u8,
}

#[instrument(skip(words))]
pub fn async(words: &Words, try: u8) -> u8 {
    let Words { async, await, .. } = *words;
    let dyn = words.dyn;
    async + await + dyn + try + words.try
}

// The parent is borrowed through paths that the 2015 edition reads as well.
#[instrument(parent = parent)]
pub fn adopted(parent: Span) -> bool {
    parent.is_disabled()
}

// A trait's functions may leave out the pattern of a parameter: such a parameter binds nothing,
// so nothing is recorded for it.
#[derive(Debug)]
pub struct Meter(pub u8);

pub trait Scale: fmt::Debug {
    #[instrument]
    fn scaled(&self, factor: u8, u8) -> u8 {
        factor * self.unit(0)
    }

    #[instrument(skip(self))]
    fn labelled(&self, Vec<u8>, label: &str, &str) -> String {
        label.to_string()
    }

    #[instrument(skip_all)]
    fn unrecorded(&self, u8) -> bool {
        true
    }

    fn unit(&self, u8) -> u8;
}

impl Scale for Meter {
    fn unit(&self, _: u8) -> u8 {
        self.0
    }
}
