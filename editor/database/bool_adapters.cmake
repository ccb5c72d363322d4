# Layout objects as the boolean engine reads them, built objects back as layout objects, and the
# engine's settings from the profile store.
list(APPEND DATABASE_SOURCES bool_adapters.cpp)
list(APPEND DATABASE_TESTS tests/bool_adapters_test.cpp)
