#pragma once

// A settings file of the test's own, in a temporary folder, read as at a start of the program;
// this run's settings go back to the default path when it goes.

#include "config/settings_file.h"

#include <QTemporaryDir>
#include <QtGlobal>

struct OwnSettings {
    QTemporaryDir dir;
    QString path = dir.filePath("settings.json");

    // No file yet: the defaults.
    OwnSettings() { config::settings_file::reset_for_tests(path); }
    // A file holding `values`.
    explicit OwnSettings(const config::settings_file::Values& values)
    {
        if (auto saved = config::settings_file::save(path, values); !saved)
            qFatal("%s", qPrintable(saved.error()));
        config::settings_file::reset_for_tests(path);
    }
    ~OwnSettings() { config::settings_file::reset_for_tests({}); }
    OwnSettings(const OwnSettings&) = delete;
    OwnSettings& operator=(const OwnSettings&) = delete;

    // What a new run of the program reads.
    config::settings_file::Values reread() const
    {
        config::settings_file::reset_for_tests(path);
        return config::settings_file::current();
    }
};
