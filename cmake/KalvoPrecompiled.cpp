// The library that makes one set of precompiled headers for the others.
