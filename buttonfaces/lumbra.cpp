// A resource-only library: the button faces of faces.rc.
