#pragma once
// Starting a Qt program: the application object first, then LC_NUMERIC back to "C" (Qt takes the
// desktop's locale, and every number the suite writes or reads as text uses a dot).

#include <QApplication>
#include <memory>

namespace platform::ui {

// Creates the QApplication (argc and argv must outlive it) and resets the numeric locale. Also sets the
// application name when given.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv, const char* name = nullptr);

// For tests: the one QApplication of the process, made on first use with an empty command line.
QApplication& TestApplication();

}  // namespace platform::ui
