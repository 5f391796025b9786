#pragma once
// How much work scripts may do between two draws of the game: a script that never waits, or
// thousands of them, must not hold the whole game, while the game's own scripts (the panel, the
// start script's timers) keep their pace and a start script that builds its world in one go is
// not split. Work is counted in ops: one op is about what the interpreter takes for one simple
// statement (some 2 ns in a release build), and a native charges the work it does for its
// caller in the same unit. So a step's scripts take at most about 0.2 s, a frame's 0.25 s (the
// bound after which the shell drops the steps a frame still owes), and scripts that keep
// running without a wait about 5 ms of every step between them. Every share below comes out of
// the step's bound and the frame's, however many scripts there are: a run that finds them
// spent is put off to the next step, where the runs put off go first.
#include <cstdint>

struct ScriptBudget {
    // A script's first run in a step: a burst, as a start script making its world or a mod
    // loading its zone (thousands of things made, a large zone read) takes.
    int64_t i_run_ops = 100'000'000;
    // Every script's work in one step together. A script's first run may take what is left of
    // it, up to i_run_ops.
    int64_t i_step_ops = 100'000'000;
    // Of what is left of the step, what the runs stopped by the budget may take when they go on
    // at the step's start, shared out evenly among them: a script that keeps running without
    // waiting goes on in slices that leave the step to the others.
    int64_t i_resume_ops = 2'500'000;
    // A run that starts when the step's work is spent still has this much, out of the last
    // i_floor_reserve_ops of the step, which a burst leaves to them: a timer's tick or a
    // button's reply is not put off by another script's loop. A run put off has as much at the
    // next step's start.
    int64_t i_floor_ops = 5'000;
    int64_t i_floor_reserve_ops = 5'000'000;
    // Every step of one frame together: the steps a frame owes run scripts only while this
    // lasts (and the shell drops the rest once they take too long).
    int64_t i_frame_ops = 125'000'000;

    // One bound for everything: what the tests and benchmarks of a single script set.
    static ScriptBudget OfOneScript(int64_t ops) {
        return ScriptBudget{.i_run_ops = ops,
                            .i_step_ops = ops * 1000,
                            .i_resume_ops = ops,
                            .i_floor_ops = 0,
                            .i_floor_reserve_ops = 0,
                            .i_frame_ops = ops * 1000};
    }
    // No bound worth the name: what a benchmark of the interpreter itself sets.
    static ScriptBudget Unbounded() { return OfOneScript(int64_t(1) << 50); }
};
