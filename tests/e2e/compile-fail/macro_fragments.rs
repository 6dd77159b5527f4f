// Functions that `macro_rules!` assembles from captured fragments compile as they do without
// the attribute. Each fragment reaches the attribute inside an invisible group.
use quillow::instrument;

macro_rules! with_attributes {
    ($(#[$meta:meta])* $name:ident) => {
        $(#[$meta])*
        #[instrument]
        pub fn $name() {}
    };
}

with_attributes!(#[inline] inlined);
with_attributes!(
    /// Documented through a fragment.
    documented
);

macro_rules! with_visibility {
    ($vis:vis $name:ident) => {
        #[instrument]
        $vis fn $name() {}
    };
}

with_visibility!(pub public);
with_visibility!(pub(crate) crate_wide);
with_visibility!(private);

macro_rules! with_level_path {
    ($name:ident $level:path) => {
        #[instrument(level = $level)]
        pub fn $name() {}
    };
}

with_level_path!(warns quillow::Level::WARN);

macro_rules! with_other_fragments {
    ($name:ident $arg:ident $pat:pat, $ret:ty, $value:expr, $text:literal, $body:block) => {
        #[instrument(name = $text, fields(extra = $value))]
        pub fn $name($arg: u8, $pat: u8) -> $ret $body
    };
}

with_other_fragments!(assembled a _b, impl Iterator<Item = u8>, 1 + 2, "assembled", { 0..a });

pub fn caller() -> usize {
    private();
    crate_wide();
    assembled(3, 4).count()
}
