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
