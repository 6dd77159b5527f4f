//! Compiles the C++ core into a static library linked into the macro.
//!
//! The sources are the ones listed in `sources.txt`, the same list CMake reads. Each is compiled
//! by its own compiler process (`$CXX`, else `c++`), several at a time, so a user needs nothing
//! but a C++ compiler beside cargo.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

/// The C++ side of the bridge; compiled even if it is not listed.
const BRIDGE_SOURCE: &str = "bridge/abi.cpp";

fn main() {
    let root =
        PathBuf::from(env::var("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var("OUT_DIR").expect("cargo sets OUT_DIR"));
    for var in ["CXX", "CXXFLAGS", "AR", "CXXSTDLIB"] {
        println!("cargo:rerun-if-env-changed={}", var);
    }

    let sources = read_sources(&root);

    let cxx = env::var("CXX").unwrap_or_else(|_| "c++".to_string());
    let extra: Vec<String> = env::var("CXXFLAGS")
        .unwrap_or_default()
        .split_whitespace()
        .map(str::to_string)
        .collect();
    let obj_dir = out_dir.join("core");
    fs::create_dir_all(&obj_dir).expect("cannot create the object folder");
    let objects = compile_all(&cxx, &extra, &root, &obj_dir, &sources);
    watch_inputs(&root, &sources, &objects);

    let lib = out_dir.join("libquillow_core.a");
    let _ = fs::remove_file(&lib);
    let ar = env::var("AR").unwrap_or_else(|_| "ar".to_string());
    let mut archive = Command::new(&ar);
    archive.arg("crs").arg(&lib).args(&objects);
    run_or_fail(&mut archive, "archiving the core");

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=quillow_core");
    println!("cargo:rustc-link-lib=dylib={}", cxx_stdlib(&cxx));
}

/// The lines of `sources.txt` that name a source, plus the bridge if the list leaves it out.
fn read_sources(root: &Path) -> Vec<String> {
    let list = root.join("sources.txt");
    println!("cargo:rerun-if-changed={}", list.display());
    let text = fs::read_to_string(&list)
        .unwrap_or_else(|e| fail(&format!("cannot read {}: {}", list.display(), e)));
    let mut sources: Vec<String> = text
        .lines()
        .map(str::trim)
        .filter(|l| !l.is_empty() && !l.starts_with('#'))
        .map(str::to_string)
        .collect();
    if !sources.iter().any(|s| s == BRIDGE_SOURCE) {
        sources.push(BRIDGE_SOURCE.to_string());
    }
    sources
}

/// Asks cargo to rerun this script when a source or anything it includes from the package
/// changes, as listed in the dependency files the compiler wrote beside the objects.
fn watch_inputs(root: &Path, sources: &[String], objects: &[PathBuf]) {
    let mut inputs: Vec<PathBuf> = sources.iter().map(|s| root.join(s)).collect();
    for object in objects {
        let deps = fs::read_to_string(object.with_extension("d")).unwrap_or_default();
        // "object.o: a.cpp b.h \\\n c.def"; an escaped space belongs to a path.
        let deps = deps.replace("\\\n", " ").replace("\\ ", "\u{0}");
        let paths = deps
            .split_whitespace()
            .skip(1)
            .map(|p| PathBuf::from(p.replace('\u{0}', " ")));
        inputs.extend(paths.filter(|p| p.starts_with(root)));
    }
    inputs.sort();
    inputs.dedup();
    for input in inputs {
        println!("cargo:rerun-if-changed={}", input.display());
    }
}

/// Compiles every source, one compiler process per source and up to one per CPU at a time.
/// Stops the build with every compiler's error output when any source fails.
fn compile_all(
    cxx: &str,
    extra: &[String],
    root: &Path,
    obj_dir: &Path,
    sources: &[String],
) -> Vec<PathBuf> {
    let objects: Vec<PathBuf> = sources
        .iter()
        .map(|s| obj_dir.join(format!("{}.o", s.replace(['/', '\\'], "_"))))
        .collect();
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .clamp(1, sources.len().max(1));
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::<String>::new());
    thread::scope(|scope| {
        for _ in 0..jobs {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                if i >= sources.len() {
                    break;
                }
                let mut cmd = Command::new(cxx);
                cmd.args(["-std=c++20", "-O2", "-fPIC", "-c"])
                    .arg("-I")
                    .arg(root)
                    .args(extra)
                    .arg("-MMD")
                    .arg("-MF")
                    .arg(objects[i].with_extension("d"))
                    .arg(root.join(&sources[i]))
                    .arg("-o")
                    .arg(&objects[i]);
                if let Err(report) = run(&mut cmd) {
                    failures
                        .lock()
                        .unwrap()
                        .push(format!("compiling {}: {}", sources[i], report));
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

/// The C++ standard library to link: libc++ on Apple targets (where the compiler is clang),
/// libstdc++ elsewhere, unless `$CXXSTDLIB` names another.
fn cxx_stdlib(cxx: &str) -> String {
    if let Ok(lib) = env::var("CXXSTDLIB") {
        return lib;
    }
    let target = env::var("TARGET").unwrap_or_default();
    let clang = cxx.contains("clang");
    if target.contains("apple") || (clang && target.contains("freebsd")) {
        "c++".to_string()
    } else {
        "stdc++".to_string()
    }
}

/// Runs `cmd`; on failure, the command line and everything it printed.
fn run(cmd: &mut Command) -> Result<(), String> {
    match cmd.output() {
        Ok(out) if out.status.success() => Ok(()),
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

fn run_or_fail(cmd: &mut Command, what: &str) {
    if let Err(report) = run(cmd) {
        fail(&format!("{}: {}", what, report));
    }
}

fn fail(report: &str) -> ! {
    eprintln!(
        "error: building the C++ core of quillow-macros failed\n{}",
        report
    );
    std::process::exit(1);
}
