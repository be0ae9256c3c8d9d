// Synchronisation with the cloud service, started in the background by the
// root view.
import { call, callPlanned } from './bridge'

export const startAutoSync = (): Promise<unknown> => callPlanned('PsiStartAutoSync')
export const syncMasterData = (): Promise<unknown> => call('PsiSyncMasterData')
