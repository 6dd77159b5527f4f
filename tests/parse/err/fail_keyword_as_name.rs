fn type() {}
