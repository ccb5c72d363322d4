// A loadable library for the platform tests: a counter whose state lives in the library.
extern "C" int PluginCounter() {
  static int count = 0;
  return ++count;
}
