// The calls the first screen waits for leave first (see shell/firstCalls.ts).
// The built page loads this as a small script of its own ahead of the rest of
// the interface (see vite.config.ts), so they leave while the rest still
// loads; main.ts imports it too, which sends nothing twice.
import { sendFirstCalls } from './shell/firstCalls'

sendFirstCalls()
