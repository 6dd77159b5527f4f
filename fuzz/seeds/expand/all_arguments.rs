"handle", target = "net", level = "debug", parent = None, follows_from = [&cause], skip(password), fields(user.id = id, %peer, ?state = self.state(), extra = ::quillow::field::Empty), err(Debug), ret(level = Level::INFO, Display)
---
pub async fn handle(&self, id: u64, password: &str, (peer, state): (String, u8), Wrapper { inner: extra }: Wrapper) -> Result<u8, String> {
    Ok(state)
}
