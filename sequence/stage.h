#pragma once
// The check cycle's stage and the outcome of a stage's step.

enum Stage {
    StageAdapter = 1,
    StageRouter = 2,
    StageWake = 3,
    StageServer = 4,
    StageDone = 5,
    StageQuit = 6,
    StageTimedOut = 7,   // run mode: the server did not answer within the run's time-out
    StageIncurable = 8,  // with `status`: an error that no retry can cure (no ICMP socket, no packet sent)
};

// Done, quit, timed out or incurable: the cycle is over.
inline bool StageEndsCycle(Stage stage) { return stage >= StageDone; }

enum StepState {
    StepPending = 1,
    StepFailed = 2,
    StepPassed = 3,
    StepSkipped = 4,
};
