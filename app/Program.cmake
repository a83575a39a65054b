# The kelvora program (added with the start-up work).
