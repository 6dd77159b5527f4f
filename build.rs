//! Compiles the C++ core into a static library linked into the macro.
//!
//! The sources are the ones listed in `sources.txt`, the same list CMake reads. They are compiled
//! as a few translation units, one per paragraph of the list (a layer, or a part of one), each a
//! generated file that includes the paragraph's sources in order: the standard headers and the
//! templates the sources share are then read and instantiated once per unit instead of once per
//! source. The units are compiled at the same time, as many at once as cargo's job limit allows.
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

/// The optimisation level of the core, whatever the profile: `-O1` would save a fifth of the
/// compile time but makes expansions about 10% slower (bench/opt_levels.sh), and debug info is
/// left out, as nobody steps through a macro's C++ in a cargo build.
const OPT_LEVEL: u32 = 2;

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
    let units = write_units(&unity_dir, &units);

    let mut build = cc::Build::new();
    build
        .cpp(true)
        .include(&root)
        .opt_level(OPT_LEVEL)
        .debug(false);
    if build.get_compiler().is_like_msvc() {
        // Standard exceptions, and UTF-8 sources (a string literal holds non-ASCII text).
        build.flag("/std:c++20").flag("/EHsc").flag("/utf-8");
    } else {
        build.flag("-std=c++20");
    }
    let objects = compile_units(&build, &units);
    for object in &objects {
        build.object(object);
    }
    // Archives the objects and tells cargo to link the archive and the C++ standard library.
    build.compile("quillow_core");
}

/// The paragraphs of `sources.txt`: runs of lines that name a source, ended by a blank line
/// (comment lines end none). The bridge is added if the list leaves it out.
fn read_units(root: &Path) -> Vec<Vec<String>> {
    let list = root.join("sources.txt");
    println!("cargo:rerun-if-changed={}", list.display());
    let text = fs::read_to_string(&list)
        .unwrap_or_else(|e| fail(&format!("cannot read {}: {}", list.display(), e)));
    let mut units: Vec<Vec<String>> = vec![Vec::new()];
    for line in text.lines().map(str::trim) {
        if line.is_empty() {
            units.push(Vec::new());
        } else if !line.starts_with('#') {
            units.last_mut().unwrap().push(line.replace('\\', "/"));
        }
    }
    units.retain(|u| !u.is_empty());
    if !units.iter().flatten().any(|s| s == BRIDGE_SOURCE) {
        units.push(vec![BRIDGE_SOURCE.to_string()]);
    }
    units
}

/// Writes each unit as `unity/NN-<first source>.cpp`, a file that includes the unit's sources
/// through the package root on the include path. A file is rewritten only when its text
/// changes.
fn write_units(unity_dir: &Path, units: &[Vec<String>]) -> Vec<PathBuf> {
    units
        .iter()
        .enumerate()
        .map(|(i, sources)| {
            let stem = sources[0].trim_end_matches(".cpp").replace('/', "_");
            let unit = unity_dir.join(format!("{:02}-{}.cpp", i, stem));
            let text: String = sources
                .iter()
                .map(|s| format!("#include \"{}\"\n", s))
                .collect();
            if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
                fs::write(&unit, text)
                    .unwrap_or_else(|e| fail(&format!("cannot write {}: {}", unit.display(), e)));
            }
            unit
        })
        .collect()
}

/// Compiles every unit with the compiler `build` describes, up to cargo's job limit at a time,
/// and returns the objects. Stops the build with every compiler's output when any unit fails.
fn compile_units(build: &cc::Build, units: &[PathBuf]) -> Vec<PathBuf> {
    let compiler = build.get_compiler();
    let msvc = compiler.is_like_msvc();
    let objects: Vec<PathBuf> = units
        .iter()
        .map(|u| u.with_extension(if msvc { "obj" } else { "o" }))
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
                let mut cmd = compiler.to_command();
                if msvc {
                    let mut out = std::ffi::OsString::from("-Fo");
                    out.push(&objects[i]);
                    cmd.arg(out);
                } else {
                    cmd.arg("-o").arg(&objects[i]);
                }
                cmd.arg("-c").arg(&units[i]);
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
