// The till loads its lists quietly: a failed or thrown call leaves the list
// as it is rather than interrupting the cashier.

/** The data of a successful answer; undefined for a failure or a throw. */
export async function quiet<T>(
  load: () => Promise<{ success: boolean; data?: T } | null | undefined>,
): Promise<T | undefined> {
  try {
    const answer = await load()
    return answer?.success ? answer.data : undefined
  } catch {
    return undefined
  }
}
