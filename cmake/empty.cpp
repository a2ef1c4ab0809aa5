// Placeholder translation unit for libraries that have only headers so far.
