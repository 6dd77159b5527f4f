fn f() {
    if S {} == x {}
}
