//! The test writer's lines go through the test harness's capture: a test that passes shows
//! none of them, a test that fails shows them with its output. The tests under `child` are run
//! by `captured_only_for_failing_tests`, each as a process of this test binary of its own.

use std::process::Command;

const MARK: &str = "quillow test writer mark";
// Set for the child processes, so that `--ignored` alone does not run the failing one.
const CHILD_ENV_VAR: &str = "QUILLOW_TEST_WRITER_CHILD";

mod child {
    use super::{CHILD_ENV_VAR, MARK};
    use quillow::console::{Console, Filter};
    use quillow::json::Json;
    use quillow::LevelFilter;

    fn from_this_thread_and_a_spawned_one() {
        quillow::info!("{} from the test thread", MARK);
        let dispatch = quillow::dispatch::get_default(|current| current.clone());
        std::thread::spawn(move || {
            quillow::dispatch::with_dispatch(&dispatch, || {
                quillow::info!("{} from a spawned thread", MARK)
            })
        })
        .join()
        .unwrap();
    }

    fn console() -> quillow::console::Builder {
        Console::builder().with_filter(Filter::new(LevelFilter::INFO))
    }

    #[test]
    #[ignore = "run as a child process"]
    fn console_passes() {
        quillow::with_default(
            console().with_test_writer().build(),
            from_this_thread_and_a_spawned_one,
        );
    }

    #[test]
    #[ignore = "run as a child process"]
    fn json_passes() {
        let json = Json::builder()
            .with_filter(Filter::new(LevelFilter::INFO))
            .with_test_writer()
            .build();
        quillow::with_default(json, from_this_thread_and_a_spawned_one);
    }

    #[test]
    #[ignore = "run as a child process"]
    fn console_fails() {
        if std::env::var_os(CHILD_ENV_VAR).is_none() {
            return;
        }
        quillow::with_default(
            console().with_test_writer().build(),
            from_this_thread_and_a_spawned_one,
        );
        panic!("this test fails");
    }

    // Writing to the standard error handle bypasses the capture: the check below sees that.
    #[test]
    #[ignore = "run as a child process"]
    fn stderr_passes() {
        quillow::with_default(console().build(), from_this_thread_and_a_spawned_one);
    }
}

// Runs one test of `child` in a process of its own; its status and everything it printed.
fn run_child(name: &str) -> (bool, String) {
    let output = Command::new(std::env::current_exe().unwrap())
        .args(["--ignored", "--exact", &format!("child::{}", name)])
        .args(["--test-threads", "1"])
        .env_remove("RUST_TEST_NOCAPTURE")
        .env(CHILD_ENV_VAR, "1")
        .output()
        .unwrap();
    let text = format!(
        "{}{}",
        String::from_utf8_lossy(&output.stdout),
        String::from_utf8_lossy(&output.stderr)
    );
    assert!(text.contains("running 1 test"), "{}: {}", name, text);
    (output.status.success(), text)
}

#[test]
fn captured_only_for_failing_tests() {
    // (test, passes, its lines are shown)
    let cases = [
        ("console_passes", true, false),
        ("json_passes", true, false),
        ("console_fails", false, true),
        ("stderr_passes", true, true),
    ];
    for (name, passes, shown) in cases {
        let (passed, text) = run_child(name);
        assert_eq!(passed, passes, "{}: {}", name, text);
        for thread in ["the test thread", "a spawned thread"] {
            let line = format!("{} from {}", MARK, thread);
            assert_eq!(text.contains(&line), shown, "{}: {}", name, text);
        }
    }
}
