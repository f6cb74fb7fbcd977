#pragma once

// Captures what the program prints, line by line, for the life of the object.

#include "utils/output.h"

#include <QStringList>

#include <mutex>

class OutputCapture {
public:
    OutputCapture()
    {
        utils::output::set_sink([this](utils::output::Stream s, const QString& line) {
            std::lock_guard guard(m_mutex);
            (s == utils::output::Stream::Out ? m_out : m_err) << line;
        });
    }
    ~OutputCapture() { utils::output::set_sink({}); }

    QStringList out() const
    {
        std::lock_guard guard(m_mutex);
        return m_out;
    }
    QStringList err() const
    {
        std::lock_guard guard(m_mutex);
        return m_err;
    }
    void clear()
    {
        std::lock_guard guard(m_mutex);
        m_out.clear();
        m_err.clear();
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_out, m_err;
};
