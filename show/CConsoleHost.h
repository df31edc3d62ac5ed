#pragma once
// The view that owns the desk. The show reaches the console's lists through
// it when it is saved or loaded; other views of the show (patch, monitor)
// are not console hosts.
class CVudConsole;

class CConsoleHost
{
public:
    virtual ~CConsoleHost() = default;
    virtual CVudConsole* GetConsole() const = 0;
};
