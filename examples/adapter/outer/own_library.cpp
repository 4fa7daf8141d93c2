// A library of the outer project's own, built once per name (OWN_LIBRARY):
// own_<name>() gives its name.
#define OWN_STRING(x) #x
#define OWN_NAME(x) OWN_STRING(x)
#define OWN_FUNCTION(x) OWN_PASTE(x)
#define OWN_PASTE(x) own_##x

const char* OWN_FUNCTION(OWN_LIBRARY)() { return OWN_NAME(OWN_LIBRARY); }
