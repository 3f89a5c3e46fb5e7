// A program that defines no case of its own.
int consumer_answer() { return 42; }
