// The program's resources as a module of their own, for the tests.
