// INSTRES.DLL: the installer's resources, loaded by the tests as its instance.
