// Every message of the argument language, each at the token it names; every refused item
// vanishes, so each function here yields exactly one error.
use quillow::instrument;

// Arguments given twice.
#[instrument(target = "a", target = "b")]
pub fn two_targets() {}
#[instrument(parent = None, parent = None)]
pub fn two_parents() {}
#[instrument(follows_from = [], follows_from = [])]
pub fn two_causes() {}
#[instrument(level = "info", level = 2)]
pub fn two_levels() {}
#[instrument(skip(a), skip(b))]
pub fn two_skips(a: u8, b: u8) {}
#[instrument(skip_all, skip_all)]
pub fn two_skip_alls() {}
#[instrument(fields(a = 1), fields(b = 2))]
pub fn two_field_lists() {}
#[instrument("a", name = "b")]
pub fn literal_then_name() {}

// `skip` and `skip_all` together, in both orders.
#[instrument(skip(a), skip_all)]
pub fn skip_then_skip_all(a: u8) {}
#[instrument(skip_all, skip(a))]
pub fn skip_all_then_skip(a: u8) {}

// Keyword arguments without their `=` or value.
#[instrument(name "x")]
pub fn name_without_equals() {}
#[instrument(target)]
pub fn target_alone() {}
#[instrument(name = 3)]
pub fn name_number() {}
#[instrument(target = fn)]
pub fn target_keyword() {}
#[instrument(parent = )]
pub fn parent_without_value() {}

// Levels.
#[instrument(level = "loud", skip_all)]
pub fn unknown_level_name() {}
#[instrument(level = 6, skip_all)]
pub fn level_too_high() {}
#[instrument(level = 3.0)]
pub fn level_float() {}
#[instrument(level = ::quillow::Level::WARN)]
pub fn level_global_path() {}
#[instrument(level)]
pub fn level_alone() {}
#[instrument(level = )]
pub fn level_without_value() {}

// Event arguments.
#[instrument(err(level = "warn", level = "info"))]
pub fn event_two_levels() {}
#[instrument(err(debug))]
pub fn event_lowercase_mode() {}
#[instrument(ret(Debug,))]
pub fn event_mode_then_comma() {}
#[instrument(err(42))]
pub fn event_literal() {}
#[instrument(ret(Debug, level = "warn", Display))]
pub fn event_three_arguments() {}
#[instrument(err(level = "verbose"))]
pub fn event_unknown_level() {}

// Skip lists.
#[instrument(skip)]
pub fn skip_alone() {}
#[instrument(skip, name = "x")]
pub fn skip_without_list() {}
#[instrument(skip(1))]
pub fn skip_literal() {}
#[instrument(skip(a b))]
pub fn skip_missing_comma(a: u8, b: u8) {}
#[instrument(skip(a, a, 1))]
pub fn skip_list_read_first(a: u8) {}

// Field lists.
#[instrument(fields)]
pub fn fields_alone() {}
#[instrument(fields("a" = 1))]
pub fn fields_literal_name() {}
#[instrument(fields(a.))]
pub fn fields_trailing_dot() {}
#[instrument(fields(??a))]
pub fn fields_two_sigils() {}
#[instrument(fields(a = ))]
pub fn fields_without_value() {}

// A faulty argument list on a faulty item: only the argument error is reported.
#[instrument(skip(a, a))]
pub struct AlsoNotAFunction;
