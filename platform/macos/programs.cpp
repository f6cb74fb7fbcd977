namespace platform::detail {

// By their full paths: nothing on PATH stands in for them.
extern const char* const OSASCRIPT = "/usr/bin/osascript";
extern const char* const URL_OPENER = "/usr/bin/open";

} // namespace platform::detail
