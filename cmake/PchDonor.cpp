// The one source of the object libraries that precompile the outside headers
// a kind of target shares (see strata_precompile_outside_headers in
// StrataBuild.cmake). It holds nothing: the library exists for its
// precompiled header.
