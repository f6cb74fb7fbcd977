namespace platform::detail {

// Found on PATH: the X11 stand-in, or a test's fake.
extern const char* const OSASCRIPT = "osascript";
extern const char* const URL_OPENER = "xdg-open";

} // namespace platform::detail
