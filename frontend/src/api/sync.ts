// Synchronisation with the cloud service, started in the background by the
// root view.
import { callPlanned } from './bridge'

export const startAutoSync = (): Promise<unknown> => callPlanned('PsiStartAutoSync')
export const syncMasterData = (): Promise<unknown> => callPlanned('PsiSyncMasterData')
