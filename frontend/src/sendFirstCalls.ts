// Imported first by main.ts: the calls the first screen waits for leave
// before the rest of the interface is evaluated (see shell/firstCalls.ts).
import { sendFirstCalls } from './shell/firstCalls'

sendFirstCalls()
