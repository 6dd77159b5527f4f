//! Compiles the C++ core into a static library linked into the macro.
//!
//! The sources are the ones listed in `sources.txt`, the same list CMake reads. They are compiled
//! as a few translation units, one per paragraph of the list (a layer, or a part of one), each a
//! generated file that includes the paragraph's sources in order: the standard headers and the
//! templates the sources share are then read and instantiated once per unit instead of once per
//! source. The units are compiled at the same time, as many at once as cargo's job limit allows.
//! A paragraph is optimised at `-O1`, or at the level of its `# opt-level: L` line: code that an
//! expansion spends little time in is cheaper to compile at a lower level.
//!
//! The compiler, its flags, the archiver and the C++ standard library come from the `cc` crate,
//! with its conventions: `CXX`, `CXXFLAGS`, `AR` and `CXXSTDLIB`, also with a `_<target>` suffix
//! or a `HOST_` prefix, compiler wrappers such as `ccache c++`, and MSVC.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

/// The C++ side of the bridge; compiled even if it is not listed.
const BRIDGE_SOURCE: &str = "bridge/abi.cpp";

/// The folders whose files the sources include; a change to any file there reruns this script.
const WATCHED_FOLDERS: [&str; 3] = ["bridge", "src", "syntax"];

/// The optimisation level of a paragraph without an `# opt-level:` line, whatever the profile.
/// At `-O2` expansions run about 13% faster in process (bench/opt_levels.sh), but the core is a
/// small part of an expansion inside rustc, where that is about 2% of the attribute's cost and a
/// fraction of a percent of the crate's check (bench/rustc/measure.py), while the hot paragraphs
/// take about 40% longer to compile, on every clean build. Debug info is left out, as nobody
/// steps through a macro's C++ in a cargo build.
const OPT_LEVEL: &str = "1";

/// The levels a paragraph may ask for, as `cc` takes them, least optimised first. `g` is the
/// compiler's `-Og`, the optimisations that keep code debuggable: it compiles about as fast as
/// `-O0` (which emits every inline function it calls) and faster than `-O1`, and its code runs
/// far faster than `-O0`'s.
const OPT_LEVELS: [&str; 5] = ["0", "g", "1", "2", "3"];

/// The line of a paragraph of `sources.txt` that sets its optimisation level.
const OPT_LEVEL_LINE: &str = "# opt-level:";

/// One translation unit: the sources of a paragraph of `sources.txt` and its optimisation level,
/// an index into `OPT_LEVELS`.
struct Unit {
    sources: Vec<String>,
    opt_level: usize,
}

fn main() {
    let root =
        PathBuf::from(env::var("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var("OUT_DIR").expect("cargo sets OUT_DIR"));
    watch_environment();
    let units = read_units(&root);
    watch_folders(&root);

    let unity_dir = out_dir.join("unity");
    fs::create_dir_all(&unity_dir)
        .unwrap_or_else(|e| fail(&format!("cannot create the unity folder: {}", e)));
    let files = write_units(&unity_dir, &units);

    let mut build = cc::Build::new();
    build.cpp(true).include(&root).debug(false);
    let msvc = build.get_compiler().is_like_msvc();
    if msvc {
        // Standard exceptions, and UTF-8 sources (a string literal holds non-ASCII text).
        build.flag("/std:c++20").flag("/EHsc").flag("/utf-8");
    } else {
        build.flag("-std=c++20");
    }
    let jobs: Vec<(PathBuf, cc::Tool)> = files
        .into_iter()
        .zip(&units)
        .map(|(file, unit)| {
            let mut level = OPT_LEVELS[unit.opt_level];
            if msvc && level == "g" {
                // cl has no such level, and cc would leave the unit unoptimised.
                level = "1";
            }
            (file, build.clone().opt_level_str(level).get_compiler())
        })
        .collect();
    let mut objects: Vec<(usize, PathBuf)> = units
        .iter()
        .map(|u| u.opt_level)
        .zip(compile_units(&jobs))
        .collect();
    // The most optimised objects go first: of an inline function that several units compile, the
    // linker keeps the first copy it meets.
    objects.sort_by_key(|(level, _)| std::cmp::Reverse(*level));
    for (_, object) in &objects {
        build.object(object);
    }
    // Archives the objects and tells cargo to link the archive and the C++ standard library.
    build.compile("quillow_core");
}

/// The paragraphs of `sources.txt`: runs of lines that name a source, ended by a blank line
/// (comment lines end none), each at the level of its `# opt-level: N` line if it has one. The
/// bridge is added if the list leaves it out.
fn read_units(root: &Path) -> Vec<Unit> {
    let list = root.join("sources.txt");
    println!("cargo:rerun-if-changed={}", list.display());
    let text = fs::read_to_string(&list)
        .unwrap_or_else(|e| fail(&format!("cannot read {}: {}", list.display(), e)));
    let default_level = OPT_LEVELS.iter().position(|l| *l == OPT_LEVEL).unwrap();
    let new_unit = || Unit {
        sources: Vec::new(),
        opt_level: default_level,
    };
    let mut units = vec![new_unit()];
    for line in text.lines().map(str::trim) {
        let unit = units.last_mut().unwrap();
        if line.is_empty() {
            units.push(new_unit());
        } else if let Some(level) = line.strip_prefix(OPT_LEVEL_LINE) {
            let level = level.trim();
            unit.opt_level = OPT_LEVELS
                .iter()
                .position(|l| *l == level)
                .unwrap_or_else(|| {
                    fail(&format!(
                        "sources.txt: `{}` needs one of the levels {}",
                        line,
                        OPT_LEVELS.join(", ")
                    ))
                });
        } else if !line.starts_with('#') {
            unit.sources.push(line.replace('\\', "/"));
        }
    }
    units.retain(|u| !u.sources.is_empty());
    if !units.iter().any(|u| u.sources.iter().any(|s| s == BRIDGE_SOURCE)) {
        units.push(Unit {
            sources: vec![BRIDGE_SOURCE.to_string()],
            opt_level: default_level,
        });
    }
    units
}

/// Writes each unit as `unity/NN-<first source>.cpp`, a file that includes the unit's sources
/// through the package root on the include path. A file is rewritten only when its text
/// changes.
fn write_units(unity_dir: &Path, units: &[Unit]) -> Vec<PathBuf> {
    units
        .iter()
        .enumerate()
        .map(|(i, unit)| {
            let stem = unit.sources[0].trim_end_matches(".cpp").replace('/', "_");
            let file = unity_dir.join(format!("{:02}-{}.cpp", i, stem));
            let text: String = unit
                .sources
                .iter()
                .map(|s| format!("#include \"{}\"\n", s))
                .collect();
            if fs::read_to_string(&file).ok().as_deref() != Some(text.as_str()) {
                fs::write(&file, text)
                    .unwrap_or_else(|e| fail(&format!("cannot write {}: {}", file.display(), e)));
            }
            file
        })
        .collect()
}

/// Compiles every unit file with its compiler, up to cargo's job limit at a time, and returns the
/// objects in the same order. Stops the build with every compiler's output when any unit fails.
fn compile_units(units: &[(PathBuf, cc::Tool)]) -> Vec<PathBuf> {
    let objects: Vec<PathBuf> = units
        .iter()
        .map(|(file, compiler)| {
            file.with_extension(if compiler.is_like_msvc() { "obj" } else { "o" })
        })
        .collect();
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or(1)
        .clamp(1, units.len().max(1));
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::<String>::new());
    thread::scope(|scope| {
        for _ in 0..jobs {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                if i >= units.len() {
                    break;
                }
                let (file, compiler) = &units[i];
                let mut cmd = compiler.to_command();
                if compiler.is_like_msvc() {
                    let mut out = std::ffi::OsString::from("-Fo");
                    out.push(&objects[i]);
                    cmd.arg(out);
                } else {
                    cmd.arg("-o").arg(&objects[i]);
                }
                cmd.arg("-c").arg(file);
                if let Err(report) = run(&mut cmd) {
                    failures.lock().unwrap().push(report);
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        fail(&failures.join("\n"));
    }
    objects
}

/// Runs `cmd`. On success, passes what it printed on to cargo as `cc` does: its error output as
/// warnings, its standard output (where MSVC echoes each file's name) into the build log only.
/// On failure, the command line and everything it printed.
fn run(cmd: &mut std::process::Command) -> Result<(), String> {
    match cmd.output() {
        Ok(out) if out.status.success() => {
            print!("{}", String::from_utf8_lossy(&out.stdout));
            for line in String::from_utf8_lossy(&out.stderr).lines() {
                if !line.trim().is_empty() {
                    println!("cargo:warning={}", line);
                }
            }
            Ok(())
        }
        Ok(out) => Err(format!(
            "{:?} exited with {}\n{}{}",
            cmd,
            out.status,
            String::from_utf8_lossy(&out.stdout),
            String::from_utf8_lossy(&out.stderr)
        )),
        Err(e) => Err(format!(
            "cannot run {:?}: {} (is a C++ compiler installed? set $CXX)",
            cmd, e
        )),
    }
}

/// Reruns this script when a file in a folder of the core changes (a source, a header or a
/// `.def` list), whichever source includes it.
fn watch_folders(root: &Path) {
    let mut pending: Vec<PathBuf> = WATCHED_FOLDERS.iter().map(|f| root.join(f)).collect();
    while let Some(dir) = pending.pop() {
        let entries = match fs::read_dir(&dir) {
            Ok(entries) => entries,
            Err(_) => continue,
        };
        for entry in entries.flatten() {
            let path = entry.path();
            if path.is_dir() {
                pending.push(path);
            } else if path.extension().map_or(false, |e| e != "rs") {
                println!("cargo:rerun-if-changed={}", path.display());
            }
        }
    }
}

/// Reruns this script when a variable that `cc` reads changes, in each of the forms it reads.
fn watch_environment() {
    let target = env::var("TARGET").unwrap_or_default();
    let host = env::var("HOST").unwrap_or_default();
    let kind = if host == target { "HOST" } else { "TARGET" };
    for var in [
        "CXX",
        "CXXFLAGS",
        "AR",
        "CXXSTDLIB",
        "CROSS_COMPILE",
        "CRATE_CC_NO_DEFAULTS",
    ] {
        println!("cargo:rerun-if-env-changed={}", var);
        println!("cargo:rerun-if-env-changed={}_{}", var, target);
        println!(
            "cargo:rerun-if-env-changed={}_{}",
            var,
            target.replace('-', "_")
        );
        println!("cargo:rerun-if-env-changed={}_{}", kind, var);
    }
}

fn fail(report: &str) -> ! {
    eprintln!(
        "error: building the C++ core of quillow-macros failed\n{}",
        report
    );
    std::process::exit(1);
}
