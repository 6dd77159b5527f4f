// With `err` or `ret`, functions that return a borrow of a `&mut` parameter (or of `&mut self`)
// compile as they do without the attribute: the body must be free to hand out that borrow.
use quillow::instrument;

#[instrument(ret)]
pub fn last(v: &mut Vec<u8>) -> &mut u8 {
    v.push(1);
    v.last_mut().unwrap()
}

pub struct Named {
    pub name: String,
}

impl Named {
    #[instrument(skip(self), err)]
    pub fn name_mut(&mut self) -> Result<&mut String, String> {
        Ok(&mut self.name)
    }

    #[instrument(skip(self), ret)]
    pub fn name(&self) -> &str {
        &self.name
    }
}

#[instrument(ret)]
pub async fn last_async(v: &mut Vec<u8>) -> &mut u8 {
    v.push(1);
    v.last_mut().unwrap()
}
