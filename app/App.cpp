// App: owns the subsystems and runs the show loop (main thread).
