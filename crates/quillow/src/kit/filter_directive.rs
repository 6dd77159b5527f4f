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
    if directive.contains(|c| matches!(c, '[' | ']' | '{' | '}')) {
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
            if !is_target(target) {
                return Err(format!("`{}` is not a module path", target));
            }
            match level.parse::<LevelFilter>() {
                Ok(level) => Ok((Some(target), level)),
                Err(error) => Err(error.to_string()),
            }
        }
        None => match directive.parse::<LevelFilter>() {
            Ok(level) => Ok((None, level)),
            Err(_) if is_target(directive) => Ok((Some(directive), LevelFilter::TRACE)),
            Err(_) => Err(format!(
                "`{}` is neither a level nor a module path",
                directive
            )),
        },
    }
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
