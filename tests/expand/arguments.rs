// Every argument at once, on a method with a receiver and destructured parameters.
struct Server;

impl Server {
    #[quillow::instrument(
        "handle",
        target = "net",
        level = "debug",
        parent = None,
        follows_from = [&cause],
        skip(password),
        fields(user.id = id, %peer, ?state = self.state(), extra),
        err(Debug),
        ret(level = 1, Display),
    )]
    pub fn handle(&self, id: u64, password: &str, (peer, state): (String, u8), extra: Vec<u8>) -> Result<u8, String> {
        Ok(state)
    }
}

// A where clause without predicates is dropped; impl-Trait return types are left to inference
// in the fake return.
#[instrument(skip_all)]
pub fn numbers<'a, T>(items: &'a [T]) -> impl Iterator<Item = &'a T> + 'a where {
    items.iter()
}

// Doc comments and inner attributes come back, and unrecognized arguments become warnings.
/// Says hello.
#[instrument(foo, bar(1))]
pub(crate) unsafe extern "C" fn r#type() {
    #![allow(unused)]
    let x = 1;
}
