// How fast formulas are evaluated and forms are checked.
//
// 1. The evaluator on a fixed set of fresh texts (parsed and evaluated each time, about 20 characters of
//    numbers, + - * / and brackets) against muparser on the same texts, and against a bare recursive-descent
//    evaluator in double precision that skips the 15-digit text round trips. Goal: 10 times muparser.
// 2. The full entry check of the largest form (1000 rows x 200 columns, a formula on every column and every
//    row, every cell agreeing) against evaluating the same expression texts alone. Goal: at most 1.3 times.
// The ratios are printed after the table.
#include "report/ClassReport.h"
#include "report/EntryCheck.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace lumir;

namespace {

constexpr std::size_t TextCount = 20000;
constexpr int FormRows = 1000;
constexpr int FormColumns = 200;

std::string RandomNumber(std::mt19937 &Random)
{
    switch (Random() % 3) {
    case 0: return std::to_string(1 + Random() % 999);
    case 1: return std::to_string(Random() % 100) + "." + std::to_string(1 + Random() % 9);
    default: return "0." + std::to_string(Random() % 10) + std::to_string(1 + Random() % 9);
    }
}

std::string RandomOperand(std::mt19937 &Random)
{
    if (Random() % 4 != 0)
        return RandomNumber(Random);
    const std::string a = RandomNumber(Random);
    std::string b = RandomNumber(Random);
    while (b == a)
        b = RandomNumber(Random);
    return "(" + a + (Random() % 2 ? "+" : "-") + b + ")";
}

const std::vector<std::string> &Texts()
{
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(2021);
        std::vector<std::string> all;
        for (std::size_t i = 0; i < TextCount; ++i) {
            std::string text = RandomOperand(random);
            while (text.size() < 18)
                text += "+-*/"[random() % 4] + RandomOperand(random);
            all.push_back(text);
        }
        return all;
    }();
    return texts;
}

const std::vector<QString> &QTexts()
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> all;
        for (const std::string &t : Texts())
            all.push_back(QString::fromStdString(t));
        return all;
    }();
    return texts;
}

// A plain evaluator in double precision, for scale: what parsing alone costs without the text round trips.
class BareDescent {
public:
    double Evaluate(const std::string &Text)
    {
        p = Text.data();
        end = p + Text.size();
        return Sum();
    }

private:
    double Sum()
    {
        double v = Product();
        while (p < end && (*p == '+' || *p == '-'))
            v = *p++ == '+' ? v + Product() : v - Product();
        return v;
    }
    double Product()
    {
        double v = Factor();
        while (p < end && (*p == '*' || *p == '/'))
            v = *p++ == '*' ? v * Factor() : v / Factor();
        return v;
    }
    double Factor()
    {
        if (p < end && *p == '-') {
            ++p;
            return -Factor();
        }
        if (p < end && *p == '(') {
            ++p;
            const double v = Sum();
            ++p;
            return v;
        }
        double v = 0;
        p = std::from_chars(p, end, v).ptr;
        return v;
    }
    const char *p = nullptr;
    const char *end = nullptr;
};

// Both evaluators must agree on every text (up to the 15-digit rounding), or the comparison means nothing.
void CheckTextsAgree()
{
    NuFormulaCalc calc;
    mu::Parser parser;
    for (std::size_t i = 0; i < TextCount; ++i) {
        const long double ours = calc.Calculate(QTexts()[i]);
        parser.SetExpr(Texts()[i]);
        const double theirs = parser.Eval();
        if (!calc.Formula() || std::fabs(double(ours) - theirs) > 1e-9 * std::fmax(1.0, std::fabs(theirs))) {
            std::fprintf(stderr, "The evaluators disagree on %s: %.17g against %.17g\n", Texts()[i].c_str(),
                         double(ours), theirs);
            std::exit(1);
        }
    }
}

void EvaluatorLumir(benchmark::State &State)
{
    NuFormulaCalc calc;
    for (auto _ : State)
        for (const QString &text : QTexts())
            benchmark::DoNotOptimize(calc.Calculate(text));
    State.SetItemsProcessed(std::int64_t(State.iterations()) * std::int64_t(TextCount));
}

void EvaluatorMuParser(benchmark::State &State)
{
    mu::Parser parser;
    for (auto _ : State)
        for (const std::string &text : Texts()) {
            parser.SetExpr(text);
            benchmark::DoNotOptimize(parser.Eval());
        }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * std::int64_t(TextCount));
}

void EvaluatorBareDescent(benchmark::State &State)
{
    BareDescent bare;
    for (auto _ : State)
        for (const std::string &text : Texts())
            benchmark::DoNotOptimize(bare.Evaluate(text));
    State.SetItemsProcessed(std::int64_t(State.iterations()) * std::int64_t(TextCount));
}

// The largest form, every cell holding row + column. Every column and every row carries a formula of about 20
// characters that the values satisfy: c = ((c+1)+(c+2)-(c+3))*k/k with k another column (toward the last
// column the offsets turn negative), and the same for rows.
struct LargestForm {
    EntryGrid Grid{FormRows, FormColumns};
    std::vector<FormulaTitle> Columns;
    std::vector<FormulaTitle> Rows;
    std::vector<QString> Expressions;

    static QString Formula(int N, int Last, int K)
    {
        const int s = N + 3 <= Last ? 1 : -1;
        return QStringLiteral("(%1+%2-%3)*%4/%4").arg(N + s).arg(N + 2 * s).arg(N + 3 * s).arg(K);
    }

    LargestForm()
    {
        for (int r = 1; r <= FormRows; ++r)
            for (int c = 1; c <= FormColumns; ++c)
                Grid.SetValue(r, c, r + c);
        for (int c = 1; c <= FormColumns; ++c)
            Columns.push_back({c, Formula(c, FormColumns, c % 7 + 1)});
        for (int r = 1; r <= FormRows; ++r)
            Rows.push_back({r, Formula(r, FormRows, r % 11 + 1)});
        EntryCheck check;
        check.SetExpressionHook([this](std::u16string_view e) {
            Expressions.push_back(QString::fromUtf16(e.data(), qsizetype(e.size())));
        });
        const EntryCheckResult result = check.CheckEntryValues(Grid, Columns, Rows);
        if (!result.Correct()) {
            std::fprintf(stderr, "The benchmark form does not agree with its formulas: %s\n",
                         (result.Failure ? result.Failure->Message : result.Texts().first()).toStdString().c_str());
            std::exit(1);
        }
    }
};

const LargestForm &Form()
{
    static const LargestForm form;
    return form;
}

void CheckFullForm(benchmark::State &State)
{
    const LargestForm &form = Form();
    EntryCheck check;
    for (auto _ : State)
        benchmark::DoNotOptimize(check.CheckEntryValues(form.Grid, form.Columns, form.Rows));
    State.SetItemsProcessed(std::int64_t(State.iterations()) * std::int64_t(form.Expressions.size()));
}

void CheckEvaluationsOnly(benchmark::State &State)
{
    const LargestForm &form = Form();
    NuFormulaCalc calc;
    for (auto _ : State)
        for (const QString &expression : form.Expressions)
            benchmark::DoNotOptimize(calc.Calculate(expression));
    State.SetItemsProcessed(std::int64_t(State.iterations()) * std::int64_t(form.Expressions.size()));
}

BENCHMARK(EvaluatorLumir)->Unit(benchmark::kMillisecond);
BENCHMARK(EvaluatorMuParser)->Unit(benchmark::kMillisecond);
BENCHMARK(EvaluatorBareDescent)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckFullForm)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckEvaluationsOnly)->Unit(benchmark::kMillisecond);

// Keeps the CPU time per iteration of every benchmark (the median when repeated) for the ratios. The machines
// this runs on are shared: wall-clock time also counts the moments another process had the core.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &Reports) override
    {
        ConsoleReporter::ReportRuns(Reports);
        for (const Run &run : Reports) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median)
                Seconds[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    std::map<std::string, double> Seconds;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CheckTextsAgree();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &s = reporter.Seconds;
    auto perSecond = [&s](const char *Name, double Items) { return s.count(Name) ? Items / s.at(Name) : 0.0; };
    const double lumir = perSecond("EvaluatorLumir", TextCount);
    const double muparser = perSecond("EvaluatorMuParser", TextCount);
    const double bare = perSecond("EvaluatorBareDescent", TextCount);
    std::printf("\nFrom CPU time per iteration:\n");
    std::printf("Evaluator, fresh texts per second: lumir %.0f, muparser %.0f, bare recursive descent %.0f\n",
                lumir, muparser, bare);
    if (lumir > 0 && muparser > 0)
        std::printf("Ratio lumir / muparser throughput: %.2f (goal: at least 10)\n", lumir / muparser);
    if (s.count("CheckFullForm") && s.count("CheckEvaluationsOnly"))
        std::printf("Full check of %dx%d form: %.1f ms, its %zu evaluations alone: %.1f ms; ratio %.3f "
                    "(goal: at most 1.3)\n",
                    FormRows, FormColumns, s.at("CheckFullForm") * 1e3, Form().Expressions.size(),
                    s.at("CheckEvaluationsOnly") * 1e3, s.at("CheckFullForm") / s.at("CheckEvaluationsOnly"));
    benchmark::Shutdown();
    return 0;
}
