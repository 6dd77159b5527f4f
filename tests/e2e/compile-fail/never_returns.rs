// Functions that never return are instrumented like any other and compile without a word.
use quillow::instrument;

#[instrument]
pub fn stop(code: i32) -> ! {
    std::process::exit(code)
}

#[instrument(err)]
pub fn spin(ready: bool) -> Result<(), String> {
    if ready {
        return Err("never ready".to_string());
    }
    loop {}
}
