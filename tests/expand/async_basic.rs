#[instrument]
async fn g() {}
