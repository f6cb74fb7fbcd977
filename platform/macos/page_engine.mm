// macOS: browsers' scripts run by the JavaScript OSA component in this process: each script is
// compiled once and run each cycle, on the script runner's worker thread, which owns the
// component. The same script texts as the osascript path, with the same result: a JSON string.
// The worker is a thread of our own: each run drains its own autorelease pool, or what the
// component autoreleases would pile up until the thread ends.
#include "../script_runner.h"

#include <Carbon/Carbon.h>
#include <Foundation/Foundation.h>

#include <map>

namespace platform {

namespace {

QByteArray desc_bytes(const AEDesc& desc)
{
    QByteArray bytes(qsizetype(AEGetDescDataSize(&desc)), '\0');
    if (!bytes.isEmpty() && AEGetDescData(&desc, bytes.data(), bytes.size()) != noErr)
        bytes.clear();
    return bytes;
}

class OsaEngine final : public ScriptEngine {
public:
    OsaEngine() : m_component(OpenDefaultComponent(kOSAComponentType, 'jscr')) {}
    ~OsaEngine() override
    {
        if (!m_component)
            return;
        for (const auto& [key, id] : m_compiled)
            OSADispose(m_component, id);
        CloseComponent(m_component);
    }

    ScriptOutcome run(const PageRequest& request) override
    {
        @autoreleasepool {
            return run_in_pool(request);
        }
    }

private:
    ScriptOutcome run_in_pool(const PageRequest& request)
    {
        const QString& key = request.key;
        const QString& program = request.program;
        if (!m_component)
            return { ScriptOutcome::Kind::Unavailable, QStringLiteral("the JavaScript scripting component cannot be opened") };
        OSAID script = kOSANullScript;
        if (auto it = m_compiled.find(key); it != m_compiled.end()) {
            script = it->second;
        } else {
            const QByteArray utf8 = program.toUtf8();
            AEDesc source {};
            if (AECreateDesc(typeUTF8Text, utf8.constData(), utf8.size(), &source) != noErr)
                return { ScriptOutcome::Kind::Failed, QStringLiteral("the script could not be handed over") };
            const OSAError compiled = OSACompile(m_component, &source, kOSAModeNull, &script);
            AEDisposeDesc(&source);
            if (compiled != noErr)
                return failure(compiled);
            m_compiled.emplace(key, script);
        }
        OSAID result = kOSANullScript;
        const OSAError executed = OSAExecute(m_component, script, kOSANullScript, kOSAModeNull, &result);
        if (executed != noErr)
            return failure(executed);
        AEDesc text {};
        const OSAError coerced = OSACoerceToDesc(m_component, result, typeUTF8Text, kOSAModeNull, &text);
        OSADispose(m_component, result);
        if (coerced != noErr)
            return failure(coerced);
        const QByteArray bytes = desc_bytes(text);
        AEDisposeDesc(&text);
        return { ScriptOutcome::Kind::Answered, QString::fromUtf8(bytes) };
    }

    // A failed compile or run: the script's own error number and message when it has one.
    ScriptOutcome failure(OSAError error)
    {
        long number = error;
        QString message = QStringLiteral("error %1").arg(error);
        if (error == errOSAScriptError) {
            AEDesc desc {};
            if (OSAScriptError(m_component, kOSAErrorNumber, typeSInt32, &desc) == noErr) {
                const QByteArray bytes = desc_bytes(desc);
                if (bytes.size() == sizeof(SInt32))
                    number = *reinterpret_cast<const SInt32*>(bytes.constData());
                AEDisposeDesc(&desc);
            }
            if (OSAScriptError(m_component, kOSAErrorMessage, typeUTF8Text, &desc) == noErr) {
                message = QString::fromUtf8(desc_bytes(desc)) + QStringLiteral(" (%1)").arg(number);
                AEDisposeDesc(&desc);
            }
        }
        return { failure_kind(number, message), message };
    }

    ComponentInstance m_component;
    std::map<QString, OSAID> m_compiled;
};

} // namespace

EngineFactory page_engine()
{
    return [] { return std::make_unique<OsaEngine>(); };
}

std::chrono::milliseconds page_engine_limit() { return std::chrono::milliseconds(10'000); }

bool engine_reads_firefox() { return false; }

} // namespace platform
