#pragma once

#include <functional>
#include <vector>

namespace ui {

// What update asks the runtime to do next: nothing, tasks that each yield a message, or a batch
// of them. A task runs on the thread pool, on the main thread (for work that must happen there,
// such as registering a font), or is a message that is ready at once.
template<class Msg>
class Command {
public:
    enum class Where { Ready, Pool, Main };
    struct Task {
        Where where;
        std::function<Msg()> run;
    };

    static Command none() { return {}; }
    static Command done(Msg m)
    {
        Command c;
        c.m_tasks.push_back({ Where::Ready, [m = std::move(m)] { return m; } });
        return c;
    }
    static Command perform(std::function<Msg()> task)
    {
        Command c;
        c.m_tasks.push_back({ Where::Pool, std::move(task) });
        return c;
    }
    static Command on_main(std::function<Msg()> action)
    {
        Command c;
        c.m_tasks.push_back({ Where::Main, std::move(action) });
        return c;
    }
    static Command batch(std::vector<Command> commands)
    {
        Command c;
        for (Command& part : commands)
            for (Task& t : part.m_tasks)
                c.m_tasks.push_back(std::move(t));
        return c;
    }

    bool is_none() const { return m_tasks.empty(); }
    const std::vector<Task>& tasks() const { return m_tasks; }

private:
    std::vector<Task> m_tasks;
};

} // namespace ui
