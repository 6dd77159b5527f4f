//! Reading the directives of a filter: splitting the text at its commas and reading each
//! directive as a level, a target, or `TARGET=LEVEL`.

use crate::core::level::LevelFilter;

/// The directives of `text`, trimmed, the empty ones left out.
///
/// A comma inside `[...]` or `{...}` does not end a directive, so that a span or field
/// directive such as `app[span{a=1,b=2}]=debug` is reported as one, not read as pieces.
/// Brackets that are never closed are not treated as brackets.
pub(crate) fn split_directives(text: &str) -> Vec<&str> {
    let mut pieces = Vec::new();
    let mut depth = 0usize;
    let mut start = 0;
    for (at, c) in text.char_indices() {
        match c {
            '[' | '{' => depth += 1,
            ']' | '}' => depth = depth.saturating_sub(1),
            ',' if depth == 0 => {
                pieces.push(&text[start..at]);
                start = at + 1;
            }
            _ => {}
        }
    }
    pieces.push(&text[start..]);
    if depth > 0 {
        pieces = text.split(',').collect();
    }
    pieces
        .into_iter()
        .map(str::trim)
        .filter(|piece| !piece.is_empty())
        .collect()
}

/// Reads one directive: `Ok((None, level))` sets the default, `Ok((Some(target), level))`
/// the level of a target; `Err` says why the directive cannot be read.
pub(crate) fn parse_directive(directive: &str) -> Result<(Option<&str>, LevelFilter), String> {
    if directive.contains(['[', ']', '{', '}']) {
        // Matching a span or a field needs the spans entered around each callsite, which
        // the filter does not see: such a directive would never match anything.
        return Err(
            "span and field directives (`target[span{field}]=level`) are not \
                    supported; a directive names a target, a level, or both"
                .to_owned(),
        );
    }
    match directive.split_once('=') {
        Some((target, level)) => {
            let target = target.trim();
            let level = level.trim();
            if target.is_empty() {
                return Err("the target before `=` is empty".to_owned());
            }
            if level.contains('=') {
                return Err("more than one `=`; a directive is `TARGET=LEVEL`".to_owned());
            }
            check_target(target)?;
            parse_level(level).map(|level| (Some(target), level))
        }
        None if is_number(directive) => Err(numeric_level(directive)),
        None => match level_word(directive) {
            Some(level) => Ok((None, level)),
            None if resembles_level(directive) => Err(format!(
                "`{}` is not a level: write {}, or `{}=trace` for the target of that name",
                directive, LEVEL_WORDS, directive
            )),
            None if is_target(directive) => {
                check_target(directive)?;
                Ok((Some(directive), LevelFilter::TRACE))
            }
            None => Err(format!(
                "`{}` is neither a level nor a module path",
                directive
            )),
        },
    }
}

fn check_target(target: &str) -> Result<(), String> {
    // Quotes kept by an env file or a shell script (`QUILLOW_LOG="debug"`) would otherwise
    // turn a level into a target.
    if target.contains(['"', '\'']) {
        return Err(format!(
            "`{}`: quotes are not part of a directive; write it without them",
            target
        ));
    }
    if target.contains('*') {
        return Err(format!(
            "`{}`: wildcards are not supported; a target covers the paths below it, and a \
             bare level sets the default of every target",
            target
        ));
    }
    if !is_target(target) {
        return Err(format!("`{}` is not a module path", target));
    }
    Ok(())
}

// A bare word means `WORD=trace`, so a misspelled level would silently become a target that
// never matches and leave the default unchanged. Words that are a level with two neighbouring
// letters swapped or one letter missing, and the level words of other conventions, are
// refused; names that merely extend a level word (`errors`, `tracer`) or change one of its
// letters (`warp`) stay targets.
fn resembles_level(word: &str) -> bool {
    let word = word.to_ascii_lowercase();
    let other_conventions = [
        "all",
        "none",
        "verbose",
        "err",
        "warning",
        "warnings",
        "information",
        "informational",
        "dbg",
        "fatal",
        "critical",
    ];
    if other_conventions.contains(&word.as_str()) {
        return true;
    }
    word.len() >= 3
        && LEVELS
            .iter()
            .any(|(level, _)| one_letter_missing(&word, level) || two_letters_swapped(&word, level))
}

fn one_letter_missing(word: &str, level: &str) -> bool {
    word.len() + 1 == level.len()
        && (0..level.len()).any(|at| level[..at].to_owned() + &level[at + 1..] == word)
}

fn two_letters_swapped(word: &str, level: &str) -> bool {
    let (a, b) = (word.as_bytes(), level.as_bytes());
    a.len() == b.len()
        && (0..a.len().saturating_sub(1)).any(|at| {
            a[at] == b[at + 1]
                && a[at + 1] == b[at]
                && a[..at] == b[..at]
                && a[at + 2..] == b[at + 2..]
        })
        && a != b
}

const LEVELS: [(&str, LevelFilter); 6] = [
    ("off", LevelFilter::OFF),
    ("error", LevelFilter::ERROR),
    ("warn", LevelFilter::WARN),
    ("info", LevelFilter::INFO),
    ("debug", LevelFilter::DEBUG),
    ("trace", LevelFilter::TRACE),
];

const LEVEL_WORDS: &str = "off, error, warn, info, debug or trace";

fn parse_level(text: &str) -> Result<LevelFilter, String> {
    if is_number(text) {
        return Err(numeric_level(text));
    }
    level_word(text).ok_or_else(|| format!("unknown level `{}`, expected {}", text, LEVEL_WORDS))
}

fn level_word(text: &str) -> Option<LevelFilter> {
    LEVELS
        .iter()
        .find(|(word, _)| text.eq_ignore_ascii_case(word))
        .map(|(_, level)| *level)
}

fn is_number(text: &str) -> bool {
    text.trim_start_matches(['+', '-'])
        .starts_with(|c: char| c.is_ascii_digit())
}

// `#[instrument(level = 1)]` is TRACE and 5 is ERROR, while a level filter's own scale runs
// from OFF at 0 to TRACE at 5: a number in a directive would read one of them backwards.
fn numeric_level(text: &str) -> String {
    format!(
        "numeric level `{}`: write {} instead; filters take no numbers, because \
         `#[instrument(level = N)]` reads 1 as trace and 5 as error, the other way round \
         from a scale that starts at off",
        text, LEVEL_WORDS
    )
}

// Targets are module paths or names chosen by the program (`http.access`), so any text
// goes, except what cannot be meant as one: blanks, an empty segment, or a lone `:` as in
// the typo `app:db`, which would otherwise become a directive that never matches.
fn is_target(text: &str) -> bool {
    text.split("::").all(|segment| {
        !segment.is_empty()
            && !segment
                .chars()
                .any(|c| c.is_whitespace() || c == ':' || c == '=')
    })
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn commas_inside_brackets_do_not_split() {
        let cases: [(&str, &[&str]); 5] = [
            ("a=info, ,b", &["a=info", "b"]),
            (
                "app[s{a=1,b=2}]=debug,info",
                &["app[s{a=1,b=2}]=debug", "info"],
            ),
            ("[s]=info,app{x}=trace", &["[s]=info", "app{x}=trace"]),
            // Never closed: the brackets are read as text, the commas still split.
            ("app[s,info", &["app[s", "info"]),
            ("", &[]),
        ];
        for (text, pieces) in cases.iter() {
            assert_eq!(split_directives(text), *pieces, "{:?}", text);
        }
    }
}
