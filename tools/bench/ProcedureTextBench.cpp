// Times the compile command's name search (FindProcedureName) on texts of many short literals
// with the keyword only at the end, at two sizes, and prints how the time grew: 2.00 is
// linear from the first size to the double.
// Usage: procedure_text_bench [literals]   (default 20000)
#include "app/workspace/ProcedureText.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::u16string Text(std::size_t literals)
{
    std::u16string text = u"select ";
    for (std::size_t i = 0; i < literals; ++i)
        text += u"'a', ";
    text += u"1;\ncreate procedure p() begin end";
    return text;
}

double Seconds(std::size_t literals)
{
    const std::u16string text = Text(literals);
    const auto start = std::chrono::steady_clock::now();
    const auto name = Zentrova::FindProcedureName(text, Zentrova::QuotingForDbms(u"MariaDB"));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!name || name->name != u"p")
        std::abort();
    return elapsed.count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t literals = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
    const double single = Seconds(literals);
    const double twice = Seconds(2 * literals);
    std::printf("%zu literals %.4f s   %zu literals %.4f s   growth %.2f x\n", literals, single, 2 * literals,
                twice, twice / single);
    return 0;
}
